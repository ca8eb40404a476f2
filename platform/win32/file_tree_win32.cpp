// The file tree services on Windows. A symbolic link, a junction or any other
// reparse point counts as a link; handles are opened with
// FILE_FLAG_OPEN_REPARSE_POINT so that none is followed.

#include "platform/file_tree.h"

#include <windows.h>

#include "platform/win32/system_error_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <utility>

namespace platform {

namespace {

using win32::systemErrorText;

// The console control handler runs on a thread of its own.
std::mutex removalLock;
// The file deleted if the console is interrupted; it is empty while no file is being written.
std::string removalPath;

// Takes removalLock so that it never reads removalPath while setRemoval is assigning it on another
// thread.
BOOL WINAPI onConsoleControl(DWORD)
{
    std::lock_guard<std::mutex> hold(removalLock);
    if (!removalPath.empty())
        DeleteFileA(removalPath.c_str());
    return FALSE; // the default handler then ends the process
}

void setRemoval(const std::string& path)
{
    // The handler is registered on the first call only; later calls just swap the path.
    static bool installed = false;
    if (!installed) {
        installed = true;
        SetConsoleCtrlHandler(onConsoleControl, TRUE);
    }
    std::lock_guard<std::mutex> hold(removalLock);
    removalPath = path;
}

// What is at path, without following a reparse point; INVALID_FILE_ATTRIBUTES when nothing.
DWORD attributesOf(const std::string& path)
{
    return GetFileAttributesA(path.c_str());
}

} // namespace

bool fileIdentity(const char* path, bool followLink, FileIdentity& identity)
{
    // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileA open a folder as well. Access 0 asks only for
    // metadata, not the contents.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              flags, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!ok)
        return false;
    identity.device = info.dwVolumeSerialNumber;
    // The 64-bit file index comes from two halves. High 1 and low 5 give 2^32 + 5.
    identity.inode = uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return true;
}

bool readListedFile(const char* path, const FileIdentity& listed, std::vector<uint8_t>& bytes, std::string& reason,
                    uint64_t maxBytes)
{
    bytes.clear();
    // The flag opens a link itself rather than its target, so the attribute test below can reject
    // it.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = systemErrorText(GetLastError());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = GetFileInformationByHandle(file, &info);
    if (!ok)
        reason = systemErrorText(GetLastError());
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        reason = "is a symbolic link", ok = false;
    else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || GetFileType(file) != FILE_TYPE_DISK)
        reason = "is not a regular file", ok = false;
    else if (info.dwVolumeSerialNumber != listed.device ||
             (uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow) != listed.inode)
        reason = "is not the file that was listed (it was replaced)", ok = false;
    const uint64_t size = uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    if (ok && size > maxBytes)
        reason = "is larger than " + std::to_string(maxBytes) + " bytes", ok = false;
    if (ok) {
        bytes.resize(size_t(size));
        size_t done = 0;
        while (done < bytes.size()) {
            DWORD got = 0;
            // ReadFile takes a DWORD length, so reads go in pieces of at most 1 GiB; a 3 GiB file
            // takes three.
            const DWORD chunk = DWORD(std::min<size_t>(bytes.size() - done, size_t(1) << 30));
            if (!ReadFile(file, bytes.data() + done, chunk, &got, nullptr)) {
                reason = systemErrorText(GetLastError());
                ok = false;
                break;
            }
            // Zero bytes means the file ended early, since it shrank after its size was read;
            // bytes is then cut to what was read.
            if (got == 0)
                break;
            done += got;
        }
        // On a read error the caller gets an empty vector, never partial contents.
        bytes.resize(ok ? done : 0);
    }
    CloseHandle(file);
    return ok;
}

void removeOnInterrupt(const std::string& path)
{
    setRemoval(path);
}

struct OutputTree::State {
    std::string root;
    std::vector<std::pair<std::vector<std::string>, int>> folders;

    // Joins root with the first `count` parts by backslashes; count 0 gives root alone. Root
    // C:\out with parts {a, b} and count 2 gives C:\out\a\b.
    std::string pathOf(const std::vector<std::string>& parts, size_t count) const
    {
        std::string path = root;
        for (size_t i = 0; i < count; ++i)
            path += "\\" + parts[i];
        return path;
    }
    // Checks (and makes) the folders of the first `count` parts one at a time.
    bool folderChain(const std::vector<std::string>& parts, size_t count, bool make, Problem& problem) const
    {
        // Each level is checked in turn, so a link or file anywhere along the way stops the walk.
        // The problem carries how many parts were reached.
        for (size_t i = 0; i < count; ++i) {
            const std::string path = pathOf(parts, i + 1);
            DWORD attributes = attributesOf(path);
            if (attributes == INVALID_FILE_ATTRIBUTES && make) {
                // ERROR_ALREADY_EXISTS is tolerated because the folder may appear between the
                // check and the create; the attributes are then read again.
                if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
                    problem = {Problem::Failed, i + 1, systemErrorText(GetLastError())};
                    return false;
                }
                attributes = attributesOf(path);
            }
            if (attributes == INVALID_FILE_ATTRIBUTES) {
                problem = {Problem::Failed, i + 1, systemErrorText(GetLastError())};
                return false;
            }
            if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                problem = {Problem::Link, i + 1, {}};
                return false;
            }
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                problem = {Problem::NotFolder, i + 1, {}};
                return false;
            }
        }
        return true;
    }
};

OutputTree::OutputTree() : state_(new State) {}

OutputTree::~OutputTree()
{
    delete state_;
}

bool OutputTree::open(const std::string& dir, std::string& error)
{
    std::string path = dir;
    std::replace(path.begin(), path.end(), '/', '\\');
    // Creates every prefix of the path, and the whole path when find gives npos. Failures here are
    // ignored: the attribute check after the loop decides. The search starts at 1 so a leading
    // backslash does not yield an empty prefix. "out/a" becomes "out\a" and creates "out", then
    // "out\a".
    for (size_t at = path.find('\\', 1); ; at = path.find('\\', at + 1)) {
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
        if (at == std::string::npos)
            break;
    }
    const DWORD attributes = attributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = attributes == INVALID_FILE_ATTRIBUTES ? systemErrorText(GetLastError()) : "a file is in the way";
        return false;
    }
    state_->root = path;
    return true;
}

bool OutputTree::writeFile(const std::vector<std::string>& parts, const uint8_t* data, size_t size, bool overwrite,
                           int, Problem& problem)
{
    // Reset first, so a successful call leaves kind at None.
    problem = Problem();
    if (parts.empty()) {
        problem = {Problem::NotFile, 0, {}};
        return false;
    }
    // Only the folders above the file are walked and made; the last part is the file.
    if (!state_->folderChain(parts, parts.size() - 1, true, problem))
        return false;
    const std::string target = state_->pathOf(parts, parts.size());
    const DWORD attributes = attributesOf(target);
    // A missing target is fine; an existing one must be a plain file, and may be replaced only
    // with overwrite set.
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
            problem = {Problem::Link, parts.size(), {}};
        else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            problem = {Problem::NotFile, parts.size(), {}};
        else if (!overwrite)
            problem = {Problem::Exists, parts.size(), {}};
        if (problem.kind != Problem::None)
            return false;
    }
    const std::string folder = state_->pathOf(parts, parts.size() - 1);
    std::random_device random;
    std::string temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    // CREATE_NEW fails on an existing name, so only a name clash tries another random name, up to
    // 100 times; any other error stops at once.
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        char text[32];
        std::snprintf(text, sizeof text, "\\.megadata-%08x", unsigned(random()));
        temporary = folder + text;
        // Share mode 0 keeps anyone else from opening the temporary file while it is being
        // written.
        file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        problem = {Problem::Failed, parts.size() - 1, systemErrorText(GetLastError())};
        return false;
    }
    // Registered so that an interrupted write leaves no temporary file behind.
    setRemoval(temporary);
    bool ok = true;
    size_t done = 0;
    while (ok && done < size) {
        const DWORD chunk = DWORD(std::min<size_t>(size - done, size_t(1) << 30));
        DWORD written = 0;
        // Requiring written > 0 ends the loop if WriteFile reports success but moves nothing.
        ok = WriteFile(file, data + done, chunk, &written, nullptr) && written > 0;
        done += written;
    }
    // The error code is taken before CloseHandle, which would otherwise replace the last error.
    DWORD code = ok ? 0 : GetLastError();
    if (!CloseHandle(file) && ok)
        ok = false, code = GetLastError();
    // The target gets the data only after every byte has been written and the file closed.
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move is flushed to disk.
    if (ok && !MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        ok = false, code = GetLastError();
    if (!ok)
        DeleteFileA(temporary.c_str());
    // The temporary name is gone or deleted by now, so the handler is given nothing to remove.
    setRemoval("");
    if (!ok) {
        problem = {Problem::Failed, parts.size(), systemErrorText(code)};
        return false;
    }
    return true;
}

bool OutputTree::makeFolder(const std::vector<std::string>& parts, int, Problem& problem)
{
    problem = Problem();
    // The whole chain is made, every part a folder. Empty parts check nothing and succeed.
    return state_->folderChain(parts, parts.size(), true, problem);
}

bool OutputTree::finish(Problem& problem, std::vector<std::string>&)
{
    // Windows folders take no permission bits.
    problem = Problem();
    return true;
}

} // namespace platform

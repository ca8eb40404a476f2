// File services on Windows. Paths are the C runtime's narrow strings (the
// ANSI code page), as fopen takes them everywhere else in the program.

#include "platform/files.h"

#include <windows.h>

#include "platform/win32/system_error_text.h"
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <memory>

namespace platform {

namespace {

using win32::systemErrorText;

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE release()
    {
        HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return handle;
    }

private:
    HANDLE handle_;
};

// The nearest Windows has to mode 0600: a security descriptor whose access
// list grants the current user full access and names no one else, protected
// from the folder's inherited entries. Windows applies it only when the file
// is created (as open() applies its mode); file systems without access lists
// (FAT) ignore it. Administrators can still take ownership, as root can read
// a 0600 file.
class OwnerOnlySecurity {
public:
    OwnerOnlySecurity()
    {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return;
        DWORD needed = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
        if (needed == 0) {
            CloseHandle(token);
            return;
        }
        user_.reset(new char[needed]);
        const bool haveUser = GetTokenInformation(token, TokenUser, user_.get(), needed, &needed);
        CloseHandle(token);
        if (!haveUser)
            return;
        PSID sid = reinterpret_cast<TOKEN_USER*>(user_.get())->User.Sid;
        const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid);
        acl_.reset(new char[aclSize]);
        PACL acl = reinterpret_cast<PACL>(acl_.get());
        if (!InitializeAcl(acl, aclSize, ACL_REVISION) || !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) ||
            !InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
            !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
            return;
        attributes_.nLength = sizeof attributes_;
        attributes_.lpSecurityDescriptor = &descriptor_;
        attributes_.bInheritHandle = FALSE;
        ready_ = true;
    }

    // nullptr when the descriptor could not be built: the file then gets the
    // folder's defaults rather than no file at all.
    SECURITY_ATTRIBUTES* attributes() { return ready_ ? &attributes_ : nullptr; }

private:
    std::unique_ptr<char[]> user_; // TOKEN_USER, which the access entry's SID points into
    std::unique_ptr<char[]> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
    bool ready_ = false;
};

} // namespace

std::FILE* openPrivateFile(const char* path, bool append)
{
    if (!path || !*path)
        return nullptr;
    OwnerOnlySecurity security;
    // Opened, not created or truncated, in one step: OPEN_REPARSE_POINT opens
    // a link itself rather than its target, so a link is seen and refused
    // below before anything is written through it.
    Handle file(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, security.attributes(),
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid())
        return nullptr;
    // Only a plain disk file: not a device (NUL, CON, COM1), a pipe or a link.
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))
        return nullptr;
    if (!append && !SetEndOfFile(file.get()))
        return nullptr;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file.get()),
                                   _O_WRONLY | _O_TEXT | (append ? _O_APPEND : 0));
    if (fd < 0)
        return nullptr;
    file.release(); // the descriptor owns the handle now
    std::FILE* stream = _fdopen(fd, append ? "a" : "w");
    if (!stream)
        _close(fd);
    return stream;
}

std::FILE* openRegularFile(const char* path)
{
    if (!path || !*path) {
        errno = ENOENT;
        return nullptr;
    }
    // BACKUP_SEMANTICS lets a folder open, so it is told apart from a missing file.
    Handle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) {
        errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
        return nullptr;
    }
    // Only a plain disk file: not a device (NUL, CON, COM1), a pipe or a folder.
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info)) {
        errno = EINVAL;
        return nullptr;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        errno = EISDIR;
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file.get()), _O_RDONLY | _O_BINARY);
    if (fd < 0)
        return nullptr;
    file.release(); // the descriptor owns the handle now
    std::FILE* stream = _fdopen(fd, "rb");
    if (!stream)
        _close(fd);
    return stream;
}

bool canOpenForReading(const char* path)
{
    if (!path || !*path) {
        errno = ENOENT;
        return false;
    }
    Handle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) {
        errno = GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? ENOMEM : ENOENT;
        return false;
    }
    return true;
}

std::string tempDirectory()
{
    // GetTempPath answers with a trailing backslash, and at most MAX_PATH + 1 characters.
    char buffer[MAX_PATH + 2];
    const DWORD length = GetTempPathA(sizeof buffer, buffer);
    std::string result = length > 0 && length < sizeof buffer ? std::string(buffer, length) : ".";
    // Keep the separator of a drive's root ("C:\"), which alone would mean the drive's current folder.
    while (result.size() > 1 && (result.back() == '\\' || result.back() == '/') &&
           !(result.size() == 3 && result[1] == ':'))
        result.pop_back();
    return result;
}

std::string defaultLogPath(const char* fileName)
{
    return std::string("C:\\") + fileName;
}

int64_t tellFile(std::FILE* file)
{
    return _ftelli64(file);
}

bool seekFile(std::FILE* file, int64_t offset, int origin)
{
    return _fseeki64(file, offset, origin) == 0;
}

bool readWholeFile(const char* path, std::vector<uint8_t>& bytes, std::string& reason, uint64_t maxBytes)
{
    bytes.clear();
    if (!path || !*path) {
        reason = systemErrorText(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // BACKUP_SEMANTICS lets a directory open, so it is named as one rather
    // than reported as "access denied".
    Handle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) {
        reason = systemErrorText(GetLastError());
        return false;
    }
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        reason = "is not a regular file";
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file.get(), &info)) {
        reason = systemErrorText(GetLastError());
        return false;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        reason = "is a directory";
        return false;
    }
    const uint64_t size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    if (size > maxBytes) {
        reason = "is larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    if (size > SIZE_MAX) {
        reason = "is larger than " + std::to_string(SIZE_MAX) + " bytes";
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    size_t done = 0;
    // The size may change while reading: take what is there, up to the size seen.
    while (done < bytes.size()) {
        const size_t left = bytes.size() - done;
        const DWORD chunk = left > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(left);
        DWORD got = 0;
        if (!ReadFile(file.get(), bytes.data() + done, chunk, &got, nullptr)) {
            reason = systemErrorText(GetLastError());
            bytes.clear();
            return false;
        }
        if (got == 0)
            break;
        done += got;
    }
    bytes.resize(done);
    return true;
}

bool writeWholeFile(const char* path, const uint8_t* data, size_t size, std::string& error)
{
    const std::filesystem::path target(path);
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    char temporary[MAX_PATH];
    if (!GetTempFileNameA(folder.c_str(), "new", 0, temporary)) {
        error = "cannot create a file in " + folder + ": " + systemErrorText(GetLastError());
        return false;
    }
    HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = file != INVALID_HANDLE_VALUE;
    size_t done = 0;
    while (ok && done < size) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
        DWORD written = 0;
        ok = WriteFile(file, data + done, chunk, &written, nullptr) && written > 0;
        done += written;
    }
    DWORD code = ok ? 0 : GetLastError();
    if (file != INVALID_HANDLE_VALUE && !CloseHandle(file) && ok) {
        ok = false;
        code = GetLastError();
    }
    if (!ok) {
        error = "cannot write " + target.string() + ": " + systemErrorText(code);
        DeleteFileA(temporary);
        return false;
    }
    if (!MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = "cannot put " + target.string() + " in place: " + systemErrorText(GetLastError());
        DeleteFileA(temporary);
        return false;
    }
    return true;
}

} // namespace platform

namespace platform::win32 {

std::string systemErrorText(DWORD error)
{
    char* text = nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = length && text ? std::string(text, length) : "error " + std::to_string(error);
    if (text)
        LocalFree(text);
    while (!result.empty() && (result.back() == '\r' || result.back() == '\n' || result.back() == ' ' ||
                               result.back() == '.'))
        result.pop_back();
    return result;
}

} // namespace platform::win32

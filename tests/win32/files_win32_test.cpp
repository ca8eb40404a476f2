// The file services and the hold on standard error, on Windows.

#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/stderr_hold.h"

namespace {

// A fresh folder under the temporary folder, removed with what it holds.
class TempFolder {
public:
    // The folder name ends in the process id, so test processes running side by side get different
    // folders. A failed CreateDirectoryA is not checked, so an existing folder with that name is
    // simply reused.
    TempFolder()
    {
        path_ = platform::tempDirectory() + "\\files_win32_test_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    ~TempFolder()
    {
        // Clears only one level: files are deleted, and subfolders go only if RemoveDirectoryA
        // accepts them, which Windows does just for empty ones. Every failure is ignored.
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((path_ + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = found.cFileName;
                if (name == "." || name == "..")
                    continue;
                const std::string full = path_ + "\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveDirectoryA(full.c_str());
                else
                    DeleteFileA(full.c_str());
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(path_.c_str());
    }
    // For example, folder / "log.txt" gives the folder's path followed by "\log.txt".
    std::string operator/(const char* name) const { return path_ + "\\" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string contents(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::string reason;
    // A read failure counts against the calling test, and the function still returns whatever
    // bytes hold.
    EXPECT_TRUE(platform::readWholeFile(path.c_str(), bytes, reason)) << reason;
    return std::string(bytes.begin(), bytes.end());
}

TEST(Win32Files, TempDirectoryIsAnExistingFolderWithoutTrailingSeparator)
{
    const std::string dir = platform::tempDirectory();
    ASSERT_FALSE(dir.empty());
    const DWORD attributes = GetFileAttributesA(dir.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << dir;
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY) << dir;
    if (!(dir.size() == 3 && dir[1] == ':')) {
        EXPECT_NE(dir.back(), '\\') << dir;
    }
}

TEST(Win32Files, DebugLogGoesToTheRootOfDriveC)
{
    EXPECT_EQ(platform::defaultLogPath("debug_unrar.txt"), "C:\\debug_unrar.txt");
}

TEST(Win32Files, ReadWholeFileNamesWhatItRefuses)
{
    TempFolder folder;
    const std::string file = folder / "three.bin";
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite("a\0b", 1, 3, out);
    std::fclose(out);

    std::vector<uint8_t> bytes;
    std::string reason;
    ASSERT_TRUE(platform::readWholeFile(file.c_str(), bytes, reason)) << reason;
    EXPECT_EQ(bytes, (std::vector<uint8_t>{'a', 0, 'b'}));

    struct Case {
        std::string path;
        uint64_t maxBytes;
        const char* reason; // nullptr: the system's text, whatever it says
    };
    // Each case must fail. The 3-byte file read with a limit of 2 must give a reason that names
    // that limit.
    const Case cases[] = {
        {folder.path(), 1 << 20, "is a directory"},
        {"NUL", 1 << 20, "is not a regular file"},
        {file, 2, "is larger than 2 bytes"},
        {folder / "missing.bin", 1 << 20, nullptr},
        {"", 1 << 20, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Stale bytes and an empty reason go in first, so the checks show that a failed read
        // empties the vector and writes its own reason.
        bytes.assign(4, 1);
        reason.clear();
        EXPECT_FALSE(platform::readWholeFile(c.path.c_str(), bytes, reason, c.maxBytes));
        EXPECT_TRUE(bytes.empty());
        if (c.reason)
            EXPECT_EQ(reason, c.reason);
        else
            EXPECT_FALSE(reason.empty());
        // The reason must be a single line, so any system message must come without its line end.
        EXPECT_EQ(reason.find('\n'), std::string::npos);
    }
}

TEST(Win32Files, SeeksAndTellsPastFourGigabytes)
{
    TempFolder folder;
    const std::string path = folder / "sparse.bin";
    std::FILE* file = std::fopen(path.c_str(), "w+b");
    ASSERT_NE(file, nullptr);
    // 2^32 + 17 lies past any 32-bit offset, so this position only survives if the seek and tell
    // use 64-bit offsets.
    const int64_t beyond = (int64_t{1} << 32) + 17;
    ASSERT_TRUE(platform::seekFile(file, beyond, SEEK_SET));
    EXPECT_EQ(platform::tellFile(file), beyond);
    ASSERT_EQ(std::fputc('x', file), 'x');
    EXPECT_EQ(platform::tellFile(file), beyond + 1);
    ASSERT_TRUE(platform::seekFile(file, -1, SEEK_CUR));
    EXPECT_EQ(platform::tellFile(file), beyond);
    EXPECT_EQ(std::fgetc(file), 'x');
    // After the fgetc the position is beyond + 1, so moving back by that much lands exactly on 0.
    ASSERT_TRUE(platform::seekFile(file, -(beyond + 1), SEEK_CUR));
    EXPECT_EQ(platform::tellFile(file), 0);
    // A negative absolute position must be refused.
    EXPECT_FALSE(platform::seekFile(file, -1, SEEK_SET));
    std::fclose(file);
}

// Whether a file's access list grants the current user full access and
// grants nothing to anyone else but the system account (root's part).
bool onlyOwnerMayOpen(const std::string& path)
{
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // dacl points into descriptor, which is freed once at the end. A missing security info gives
    // false.
    if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    char userBuffer[256];
    DWORD needed = 0;
    // If the user cannot be read, haveUser stops the loop before user is used, and the result is
    // false.
    const bool haveUser = GetTokenInformation(token, TokenUser, userBuffer, sizeof userBuffer, &needed);
    CloseHandle(token);
    PSID user = reinterpret_cast<TOKEN_USER*>(userBuffer)->User.Sid;
    char systemBuffer[SECURITY_MAX_SID_SIZE];
    DWORD systemSize = sizeof systemBuffer;
    CreateWellKnownSid(WinLocalSystemSid, nullptr, systemBuffer, &systemSize);
    // Only access-allowed entries count; deny entries and other types are skipped. The last
    // allowed entry for the user decides ownerHasAll, and any allowed entry for a third SID clears
    // othersHaveNone.
    bool ownerHasAll = false, othersHaveNone = true;
    for (DWORD i = 0; haveUser && dacl && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace) || static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        PSID sid = &allowed->SidStart;
        if (EqualSid(sid, user))
            ownerHasAll = (allowed->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS;
        else if (!EqualSid(sid, systemBuffer))
            othersHaveNone = false;
    }
    LocalFree(descriptor);
    return ownerHasAll && othersHaveNone;
}

TEST(Win32Files, PrivateFileTruncatesOrAppendsAndNamesOnlyItsOwner)
{
    TempFolder folder;
    const std::string path = folder / "log.txt";
    // The sequence truncates, appends twice, then truncates again, so only the last line may
    // survive.
    for (const bool append : {false, true, true, false}) {
        std::FILE* file = platform::openPrivateFile(path.c_str(), append);
        ASSERT_NE(file, nullptr);
        std::fputs("line\n", file);
        std::fclose(file);
    }
    // The last open truncated; text mode writes the system's line end.
    EXPECT_EQ(contents(path), "line\r\n");
    std::FILE* file = platform::openPrivateFile(path.c_str(), true);
    ASSERT_NE(file, nullptr);
    std::fputs("more\n", file);
    std::fclose(file);
    EXPECT_EQ(contents(path), "line\r\nmore\r\n");
    EXPECT_TRUE(onlyOwnerMayOpen(path));
    // A file made the ordinary way is readable by others, so the check can fail.
    const std::string plain = folder / "plain.txt";
    std::fclose(std::fopen(plain.c_str(), "w"));
    EXPECT_FALSE(onlyOwnerMayOpen(plain));
}

TEST(Win32Files, PrivateFileRefusesWhatIsNotAPlainFile)
{
    TempFolder folder;
    // The cases are the folder itself, the NUL device, an empty path, and a path under folders
    // that do not exist. Each must be refused in both modes.
    for (const std::string& path : {folder.path(), std::string("NUL"), std::string(""), folder / "no\\such\\x"}) {
        SCOPED_TRACE(path);
        for (const bool append : {false, true}) {
            std::FILE* file = platform::openPrivateFile(path.c_str(), append);
            EXPECT_EQ(file, nullptr);
            // A file opened against expectation is still closed, so the failed check does not
            // leave a handle open on the folder's contents.
            if (file)
                std::fclose(file);
        }
    }
}

TEST(Win32Files, PrivateFileDoesNotFollowALink)
{
    TempFolder folder;
    const std::string target = folder / "target.txt";
    const std::string link = folder / "link.txt";
    std::FILE* out = std::fopen(target.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("keep", out);
    std::fclose(out);
    // Some systems report success and make nothing (Wine 8), or refuse without the privilege.
    const DWORD attributes = CreateSymbolicLinkA(link.c_str(), target.c_str(), 0)
                                 ? GetFileAttributesA(link.c_str())
                                 : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "this system made no symbolic link here";
    for (const bool append : {false, true}) {
        std::FILE* file = platform::openPrivateFile(link.c_str(), append);
        EXPECT_EQ(file, nullptr);
        if (file)
            std::fclose(file);
    }
    // Neither mode may have truncated or appended through the link.
    EXPECT_EQ(contents(target), "keep");
}

// Standard error pointed at a file for the length of a test.
class StderrToFile {
public:
    explicit StderrToFile(const std::string& path)
    {
        // Stream output buffered so far is flushed before descriptor 2 is swapped, so it lands on
        // the old target. The dup in saved_ keeps that target for the destructor.
        std::fflush(stderr);
        saved_ = _dup(2);
        // Text mode turns each newline written through the descriptor into CR LF, as the stream
        // does.
        const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_TEXT, 0600);
        _dup2(fd, 2);
        _close(fd);
    }
    ~StderrToFile()
    {
        // Flushing before the restore puts everything written during the test into the file.
        std::fflush(stderr);
        _dup2(saved_, 2);
        _close(saved_);
    }

private:
    int saved_;
};

// One line goes through the C stream and is flushed, and one goes straight to descriptor 2, so a
// hold must catch both layers. The 20 is the length of "from the descriptor\n".
void writeBothWays()
{
    std::fprintf(stderr, "from the stream\n");
    std::fflush(stderr);
    _write(2, "from the descriptor\n", 20);
}

TEST(Win32StderrHold, PassesOnExactlyWhatWouldHaveBeenWritten)
{
    TempFolder folder;
    const std::string plain = folder / "plain.txt";
    const std::string held = folder / "held.txt";
    const std::string dropped = folder / "dropped.txt";
    {
        StderrToFile to(plain);
        writeBothWays();
    }
    {
        StderrToFile to(held);
        // Declared after `to`, the hold is destroyed first, so what it passes on reaches the file
        // before standard error is restored.
        platform::StderrHold hold;
        writeBothWays();
        // Nothing reaches the file while held.
        std::fflush(stderr);
        // The file is opened with write sharing, because descriptor 2 still holds it open for
        // writing.
        HANDLE h = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               0, nullptr);
        LARGE_INTEGER size{};
        GetFileSizeEx(h, &size);
        CloseHandle(h);
        EXPECT_EQ(size.QuadPart, 0);
    }
    {
        StderrToFile to(dropped);
        platform::StderrHold hold;
        writeBothWays();
        // release(false) drops what was held, and later writes go straight to the file, so only
        // "after" remains.
        hold.release(false);
        std::fprintf(stderr, "after\n");
    }
    // Every line ends in CR LF because both the stream and the descriptor write in text mode.
    EXPECT_EQ(contents(plain), "from the stream\r\nfrom the descriptor\r\n");
    EXPECT_EQ(contents(held), contents(plain));
    EXPECT_EQ(contents(dropped), "after\r\n");
}

} // namespace

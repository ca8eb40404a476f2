#pragma once
// Small fixtures that several subsystems' tests share.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

using Bytes = std::vector<uint8_t>;

// A plain (not solid) archive whose members are stored, in the given order:
// marker, main header, then each member's header and bytes, with correct
// header and file CRCs.
Bytes buildStoredArchive(const std::vector<std::pair<std::string, Bytes>>& members);

// A whole file through the platform's file service, the path in the form it
// takes (see compiledPath); a file that cannot be read fails the current test
// (with the reason) and gives no bytes.
Bytes readFileBytes(const std::string& path);

#ifndef _WIN32
struct CommandResult {
    int status = -1; // exit status; -1 when the program did not exit normally or could not start
    std::string out; // everything it wrote to standard output (and standard error, when merged)
    std::string err; // everything it wrote to standard error; why it could not start
};

struct RunOptions {
    std::filesystem::path workingDir;     // empty: this process's
    std::vector<std::string> environment; // NAME=VALUE, added to this process's or replacing its entry
    std::filesystem::path inputFile;      // standard input; empty: /dev/null (unless inputBytes)
    std::optional<std::string> inputBytes; // standard input through a pipe
    bool mergeStderr = false; // standard error into out, in the order written
    bool newSession = false;  // a session of its own: no controlling terminal
    long long fileSizeLimit = -1; // bytes a file may grow to (RLIMIT_FSIZE); -1: unchanged
    long long addressSpaceLimit = -1; // bytes of address space (RLIMIT_AS); -1: unchanged
    int umask = -1;                    // the file mode creation mask; -1: this process's
};

// Starts a program (found on PATH when the name has no '/') with exactly these
// arguments, no shell in between, and collects what it writes.
CommandResult runProgram(const std::vector<std::string>& argv, const RunOptions& options = {});

// The program's path on PATH, or empty.
std::filesystem::path findProgram(const std::string& name);

// The arguments as one line for failure messages.
std::string describe(const std::vector<std::string>& argv);
#endif

// A path compiled into a test (UTF-8, as the build wrote it) in the form the
// system's file calls take: on Windows the ANSI code page, which the
// programs' file services use; elsewhere unchanged.
std::string compiledPath(const char* utf8);

// A new, empty folder under the system's temporary folder, named after the
// running test, this process (CTest runs the cases of one binary in parallel)
// and a count, and removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Writes bytes to the file name in the folder and returns its path.
    std::filesystem::path write(const std::string& name, const Bytes& bytes) const;

private:
    std::filesystem::path path_;
};

// The path of name in a TempFolder of the running test's own, made on the
// test's first call; it goes when another test asks for one or the process
// ends. For files that must outlive the helper that writes them.
std::filesystem::path testFilePath(const std::string& name);

} // namespace test_support

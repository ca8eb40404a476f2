/*
 * Shared test helpers: a byte-by-byte builder of stored archives, temporary folders per test,
 * whole-file reading and path conversion. On POSIX it also holds a program runner that forks and
 * execs without a shell. The runner prepares every string and pointer array before the fork. The
 * child reports a failed setup step down a close-on-exec pipe, and the parent then streams input
 * and both outputs through pipes with poll until all of them close.
 */
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "archive/crc32.h"
#include "archive/format.h"
#include "platform/files.h"

namespace test_support {

namespace {

// Little-endian, low byte first, and bytes above `bytes` are dropped: 0x1234 with 2 gives 34 12.
void put(Bytes& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// The header check value: the low 16 bits of the CRC-32 of the header after its own two bytes.
void putHeader(Bytes& out, const Bytes& headerAfterCrc)
{
    // The complement applies before the mask, since ~ binds tighter than &. The CRC starts from
    // all ones and is complemented at the end.
    put(out, ~crc32Update(0xFFFFFFFFu, headerAfterCrc.data(), headerAfterCrc.size()) & 0xFFFF, 2);
    out.insert(out.end(), headerAfterCrc.begin(), headerAfterCrc.end());
}

} // namespace

Bytes buildStoredArchive(const std::vector<std::pair<std::string, Bytes>>& members)
{
    using namespace archive_format;
    Bytes out(kMarker, kMarker + kMarkerSize);
    Bytes main;
    put(main, kMainBlock, 1);
    put(main, 0, 2); // flags: not solid
    put(main, main_header::kSize, 2);
    put(main, 0, 6); // reserved
    putHeader(out, main);
    for (const auto& [name, data] : members) {
        Bytes header;
        put(header, kMemberBlock, 1);
        put(header, kHasAddedData, 2);
        // The header size grows by the name's length, because the name closes the header.
        put(header, block_header::kSize + name.size(), 2);
        // Stored members are not compressed, so the packed and unpacked sizes are equal.
        put(header, data.size(), 4); // packed size
        put(header, data.size(), 4); // unpacked size
        put(header, 2, 1);           // host system
        // The file CRC is kept in full, unlike the header's 16-bit check.
        put(header, ~crc32Update(0xFFFFFFFFu, data.data(), data.size()), 4);
        put(header, 0, 4);    // time
        put(header, kMaxVersion, 1);
        put(header, kMethodStored, 1);
        put(header, name.size(), 2);
        put(header, 0x20, 4); // attributes
        header.insert(header.end(), name.begin(), name.end());
        putHeader(out, header);
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

TempFolder::TempFolder()
{
    static int made = 0;
    std::string leaf = "show_test";
    // Outside a running test there is no test info, and the name stays "show_test".
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        leaf = std::string(info->test_suite_name()) + "." + info->name();
    leaf += "." + std::to_string(getpid()) + "." + std::to_string(made++);
    // A '/' in a name would make nested folders instead of one leaf.
    for (char& c : leaf)
        if (c == '/')
            c = '_'; // parameterised names
    path_ = std::filesystem::temp_directory_path() / leaf;
    // A leftover folder of the same name from an earlier run is cleared, so the folder always
    // starts empty.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder()
{
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempFolder::write(const std::string& name, const Bytes& bytes) const
{
    const std::filesystem::path file = path_ / name;
    // The temporary stream closes at the end of the statement, so the file is complete when its
    // path is returned. A failed write is not reported.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return file;
}

std::filesystem::path testFilePath(const std::string& name)
{
    static std::unique_ptr<TempFolder> folder;
    static const ::testing::TestInfo* owner = nullptr;
    const ::testing::TestInfo* running = ::testing::UnitTest::GetInstance()->current_test_info();
    // A new test, or the first call, replaces the folder. The static pointer removes the last one
    // at process exit.
    if (!folder || owner != running) {
        // The old folder and its files go before the new one is made.
        folder.reset(); // the previous test's files first
        folder = std::make_unique<TempFolder>();
        owner = running;
    }
    return *folder / name;
}

#ifndef _WIN32
namespace {

// A file descriptor that closes itself.
class Fd {
public:
    Fd() = default;
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool open() const { return fd_ >= 0; }
    // Closes any descriptor held, then takes fd; -1 leaves it empty.
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

bool makePipe(Fd& readEnd, Fd& writeEnd)
{
    int fds[2];
    // Close-on-exec keeps every pipe end out of the started program, except the ones moved onto 0
    // to 2. Because of this, the report pipe's closing tells the parent the exec succeeded.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    readEnd.reset(fds[0]);
    writeEnd.reset(fds[1]);
    return true;
}

// What the child reports, down a pipe that closes on a successful exec, when a
// step before the exec fails.
struct StartFailure {
    int step;
    int error;
};
// The index is the step number passed to failStart, from 0 for standard input to 6 for the address
// space limit.
const char* const kSteps[] = {"standard input", "redirecting", "working folder", "new session", "file size limit",
                              "exec", "address space limit"};

// In the child: only async-signal-safe calls from here to the exec.
[[noreturn]] void failStart(int reportFd, int step)
{
    // errno is taken before the write can change it. The 127 exit status is never shown, because
    // the parent reports the start failure instead.
    const StartFailure failure{step, errno};
    [[maybe_unused]] const ssize_t ignored = ::write(reportFd, &failure, sizeof failure);
    ::_exit(127);
}

// fd becomes target, open across the exec.
bool moveTo(int fd, int target)
{
    // dup2 onto the same descriptor would leave its close-on-exec flag set, so the flag is cleared
    // directly.
    if (fd == target)
        return ::fcntl(fd, F_SETFD, 0) == 0;
    return ::dup2(fd, target) == target;
}

std::string signalText(int status)
{
    return WIFSIGNALED(status) ? std::string("ended by signal ") + std::to_string(WTERMSIG(status))
                               : "status " + std::to_string(status);
}

} // namespace

std::filesystem::path findProgram(const std::string& name)
{
    // A name with '/' is taken as a path from the working folder and only checked for execute
    // permission.
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? std::filesystem::path(name) : std::filesystem::path();
    const char* path = std::getenv("PATH");
    if (!path || name.empty())
        return {};
    std::istringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty PATH entry means the current folder.
        const std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "." : folder) / name;
        std::error_code error;
        // The regular-file check keeps out directories, which pass the execute-permission check.
        if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

std::string describe(const std::vector<std::string>& argv)
{
    std::string line;
    for (const std::string& arg : argv) {
        if (!line.empty())
            line += ' ';
        // Empty arguments and those with spaces, quotes, backslashes, '$' or whitespace are
        // bracketed so their bounds show: {"a b", ""} gives "[a b] []".
        const bool plain = !arg.empty() && arg.find_first_of(" '\"\\$\t\n") == std::string::npos;
        line += plain ? arg : "[" + arg + "]";
    }
    return line;
}

CommandResult runProgram(const std::vector<std::string>& argv, const RunOptions& options)
{
    CommandResult result;
    if (argv.empty()) {
        result.err = "no program given";
        return result;
    }
    // The lookup uses this process's PATH, not options.environment, and happens in the parent so
    // the child searches nothing.
    const std::filesystem::path program = findProgram(argv[0]);
    if (program.empty()) {
        result.err = "cannot start " + argv[0] + ": not found or not executable";
        return result;
    }

    // Everything the child needs is made before the fork: the child of a
    // process that may run threads (GL drivers do) can only make system calls.
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** entry = ::environ; *entry; ++entry) {
        const std::string text(*entry);
        // The name keeps its '=', so a given "HOME=..." replaces HOME but not HOMEDIR.
        const std::string name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string& given : options.environment)
            replaced = replaced || given.compare(0, name.size(), name) == 0;
        if (!replaced)
            environment.push_back(text);
    }
    // Given entries go last, after the inherited ones they replace were left out.
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());
    std::vector<char*> envp;
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    const std::string programPath = program.string();
    const std::string workingDir = options.workingDir.string();
    const std::string inputPath = options.inputFile.empty() ? "/dev/null" : options.inputFile.string();
    const bool pipeInput = options.inputBytes.has_value();

    Fd outRead, outWrite, errRead, errWrite, inRead, inWrite, reportRead, reportWrite;
    // The error pipe is made only when not merged, and the input pipe only for inputBytes.
    if (!makePipe(outRead, outWrite) || (!options.mergeStderr && !makePipe(errRead, errWrite)) ||
        (pipeInput && !makePipe(inRead, inWrite)) || !makePipe(reportRead, reportWrite)) {
        result.err = std::string("cannot make a pipe: ") + std::strerror(errno);
        return result;
    }

    const pid_t pid = ::fork();
    if (pid < 0) {
        result.err = std::string("cannot fork: ") + std::strerror(errno);
        return result;
    }
    if (pid == 0) {
        const int report = reportWrite.get();
        // A file opened here is close-on-exec until moveTo places it on 0.
        const int input = pipeInput ? inRead.get() : ::open(inputPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (input < 0)
            failStart(report, 0);
        // When merged, the same write end goes on 1 and 2, so both streams reach out in the order
        // written.
        if (!moveTo(input, 0) || !moveTo(outWrite.get(), 1) ||
            !moveTo(options.mergeStderr ? outWrite.get() : errWrite.get(), 2))
            failStart(report, 1);
        if (!workingDir.empty() && ::chdir(workingDir.c_str()) != 0)
            failStart(report, 2);
        if (options.newSession && ::setsid() < 0)
            failStart(report, 3);
        if (options.fileSizeLimit >= 0) {
            const rlimit limit{rlim_t(options.fileSizeLimit), rlim_t(options.fileSizeLimit)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                failStart(report, 4);
        }
        if (options.addressSpaceLimit >= 0) {
            const rlimit limit{rlim_t(options.addressSpaceLimit), rlim_t(options.addressSpaceLimit)};
            if (::setrlimit(RLIMIT_AS, &limit) != 0)
                failStart(report, 6);
        }
        if (options.umask >= 0)
            ::umask(static_cast<mode_t>(options.umask));
        // Signals as a new process has them, whatever this one blocks or ignores.
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // Ignored dispositions and the blocked mask survive an exec, so SIGPIPE is reset to the
        // default.
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &standard, nullptr);
        ::execve(programPath.c_str(), args.data(), envp.data());
        // This is reached only when execve returns, that is, when it fails.
        failStart(report, 5);
    }

    // The parent drops its copies of the child's ends; otherwise the reads below would never see
    // end of file, and the report read would wait for ever.
    outWrite.reset();
    errWrite.reset();
    inRead.reset();
    reportWrite.reset();
    StartFailure failure{};
    ssize_t got;
    do
        got = ::read(reportRead.get(), &failure, sizeof failure);
    while (got < 0 && errno == EINTR);
    // A successful exec closes the report pipe and the read gets 0 bytes. Only a whole
    // StartFailure counts as a failure to start.
    const bool started = got != ssize_t(sizeof failure);

    // Both outputs are read as they come (a child blocked on a full pipe that
    // is not being read would never end), and the input is written as the
    // child takes it. A child that stops reading early must not end this
    // process with SIGPIPE: it is held back while writing.
    sigset_t pipeSignal, previousMask;
    ::sigemptyset(&pipeSignal);
    ::sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask);
    bool brokenPipe = false;
    size_t written = 0;
    // Empty input closes the write end at once, so the child sees end of file.
    if (pipeInput && started && options.inputBytes->empty())
        inWrite.reset();
    if (inWrite.open())
        ::fcntl(inWrite.get(), F_SETFL, ::fcntl(inWrite.get(), F_GETFL) | O_NONBLOCK);
    while (started && (outRead.open() || errRead.open() || inWrite.open())) {
        pollfd fds[3];
        Fd* owners[3];
        std::string* sinks[3];
        nfds_t count = 0;
        // The poll set is rebuilt each round from the descriptors still open. A null sink marks
        // the input.
        for (auto [fd, sink] : {std::pair{&outRead, &result.out}, std::pair{&errRead, &result.err}})
            if (fd->open()) {
                fds[count] = {fd->get(), POLLIN, 0};
                owners[count] = fd;
                sinks[count++] = sink;
            }
        if (inWrite.open()) {
            fds[count] = {inWrite.get(), POLLOUT, 0};
            owners[count] = &inWrite;
            sinks[count++] = nullptr;
        }
        // A timeout of -1 waits without limit. An interruption retries, and any other poll error
        // ends the loop.
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (!fds[i].revents)
                continue;
            if (!sinks[i]) { // the child's input
                const std::string& bytes = *options.inputBytes;
                // Each write continues from where the last one stopped.
                const ssize_t n = ::write(fds[i].fd, bytes.data() + written, bytes.size() - written);
                if (n > 0)
                    written += size_t(n);
                if (n < 0 && errno == EPIPE)
                    brokenPipe = true;
                // The input closes on a hard error or once everything is written. EAGAIN and EINTR
                // retry next round.
                if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == bytes.size())
                    owners[i]->reset();
                continue;
            }
            char buffer[4096];
            // Each ready output gives up to 4096 bytes a round. End of file, or a real error,
            // closes it.
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0)
                sinks[i]->append(buffer, size_t(n));
            else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                owners[i]->reset();
        }
    }
    inWrite.reset();
    // A failed write leaves SIGPIPE pending while it is blocked. If it was not blocked before, it
    // is taken here with a zero wait, so restoring the mask does not deliver it.
    if (brokenPipe && !::sigismember(&previousMask, SIGPIPE)) {
        const timespec now{};
        ::sigtimedwait(&pipeSignal, nullptr, &now);
    }
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);

    int status = 0;
    // The child is always reaped, after a start failure too; an interrupted wait retries.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!started) {
        result.err = "cannot start " + programPath + ": " + kSteps[failure.step] + ": " + std::strerror(failure.error);
        return result;
    }
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else
        result.err += "(" + argv[0] + " " + signalText(status) + ")\n";
    return result;
}
#endif

std::string compiledPath(const char* utf8)
{
#ifdef _WIN32
    // Passing -1 as the length makes both sizes include the terminator.
    const int wideSize = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    // The buffers are at least one character, even when the size query fails.
    std::wstring wide(size_t(wideSize > 0 ? wideSize : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), wideSize);
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string ansi(size_t(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi.data(), size, nullptr, nullptr);
    // The size drops the terminator and anything after the first NUL.
    ansi.resize(std::strlen(ansi.c_str()));
    return ansi;
#else
    return utf8;
#endif
}

Bytes readFileBytes(const std::string& path)
{
    Bytes bytes;
    std::string reason;
    // The failure does not stop the test, so the test continues with whatever was read.
    if (!platform::readWholeFile(path.c_str(), bytes, reason))
        ADD_FAILURE() << "cannot read \"" << path << "\": " << reason;
    return bytes;
}

} // namespace test_support

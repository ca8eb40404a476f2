/*
 * Reads files that were listed earlier only if they are still the same regular file, and writes an
 * output tree beneath one opened root folder without following links. OutputTree::open fixes the
 * root descriptor and the process file mode mask. writeFile and makeFolder then walk from that
 * root one name at a time through State::openFolder, and finish applies the folder permissions
 * that makeFolder recorded, deepest folders first. Each written file goes to a short temporary
 * name in its folder and is then renamed over the target. While that temporary exists, a signal
 * handler that shares file-scope globals is armed to unlink it on SIGINT, SIGTERM or SIGHUP.
 */
#include "platform/file_tree.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

namespace platform {

namespace {

// ---- the file removed on an interrupt ---------------------------------------

// Read by the signal handler: a folder descriptor and a name in it. Changed
// only with the signals blocked, so the handler never sees half a name.
volatile sig_atomic_t removalArmed = 0;
// The descriptor that removalName is relative to. It is AT_FDCWD when the name is a path from the
// current folder, as removeOnInterrupt passes it.
int removalFolder = AT_FDCWD;
char removalName[PATH_MAX];

// The signals that onInterrupt handles and that InterruptsHeld blocks; both use this one list, so
// they always agree.
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// Runs in signal context, so it calls only unlinkat, signal and raise. The name and folder were
// fully written before removalArmed became 1.
void onInterrupt(int sig)
{
    if (removalArmed)
        ::unlinkat(removalFolder, removalName, 0);
    // End as the signal would have: the parent sees the signal, not an exit code.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Installs onInterrupt at most once per process. A signal the process already ignores stays
// ignored, and so does one whose disposition cannot be read.
void installInterruptHandlers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    for (int sig : kInterrupts) {
        struct sigaction old = {};
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = onInterrupt;
        // An empty mask, so other signals may still arrive while the handler runs.
        sigemptyset(&action.sa_mask);
        ::sigaction(sig, &action, nullptr);
    }
}

// Holds the interrupts back for its lifetime: a file created and armed for
// removal under it cannot be left behind by a signal in between.
class InterruptsHeld {
public:
    // Saves the previous mask in old_, so the destructor restores exactly that mask; a hold nested
    // inside another therefore leaves the signals blocked for the outer one.
    InterruptsHeld()
    {
        sigset_t block;
        sigemptyset(&block);
        for (int sig : kInterrupts)
            sigaddset(&block, sig);
        ::sigprocmask(SIG_BLOCK, &block, &old_);
    }
    ~InterruptsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t old_;
};

// Sets or clears the one name the handler removes. An empty name, or one that does not fit in
// removalName with its terminator, leaves nothing armed, so setRemoval(AT_FDCWD, "") disarms. A
// name of exactly PATH_MAX characters is refused, because its size must be below sizeof
// removalName.
void setRemoval(int folder, const std::string& name)
{
    installInterruptHandlers();
    InterruptsHeld hold;
    // Disarmed first, so a name that is refused never leaves the previous name armed.
    removalArmed = 0;
    if (!name.empty() && name.size() < sizeof removalName) {
        std::memcpy(removalName, name.c_str(), name.size() + 1);
        removalFolder = folder;
        removalArmed = 1;
    }
}

// Owns one descriptor and closes it on destruction or reset; -1 means none. A move hands ownership
// over and leaves the source at -1, and release hands the descriptor out without closing it.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        reset(std::exchange(other.fd_, -1));
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// The umask can only be read by setting it, so it is set to 0 and put back at once.
mode_t fileModeMask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

// Fills identity with the device and inode of path, from stat when followLink is set and from
// lstat otherwise. On failure identity is left untouched and errno tells why.
bool fileIdentity(const char* path, bool followLink, FileIdentity& identity)
{
    struct stat st;
    if ((followLink ? ::stat(path, &st) : ::lstat(path, &st)) != 0)
        return false;
    identity.device = uint64_t(st.st_dev);
    identity.inode = uint64_t(st.st_ino);
    return true;
}

// Reads path only if the opened descriptor is a regular file with the listed device and inode and
// is no larger than maxBytes. On any refusal, bytes is empty and reason says why in words.
bool readListedFile(const char* path, const FileIdentity& listed, std::vector<uint8_t>& bytes, std::string& reason,
                    uint64_t maxBytes)
{
    bytes.clear();
    // O_NOFOLLOW: a file swapped for a link since it was listed is not read
    // through the link; O_NONBLOCK: nor does a FIFO put there block the open.
    Fd fd(::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        // With O_NOFOLLOW, ELOOP means the last name is a symbolic link.
        reason = errno == ELOOP ? "is a symbolic link" : std::strerror(errno);
        return false;
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = "is not a regular file";
        return false;
    }
    // Checked on the open descriptor, so the check covers the bytes actually read and not just the
    // name.
    if (uint64_t(st.st_dev) != listed.device || uint64_t(st.st_ino) != listed.inode) {
        reason = "is not the file that was listed (it was replaced)";
        return false;
    }
    if (uint64_t(st.st_size) > maxBytes) {
        reason = "is larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    // Sized from fstat. A file that shrinks hits end of file early and the vector is cut to what
    // was read; one that grows is read only up to this size. For example, 10 bytes at fstat that
    // grow to 20 yield 10.
    bytes.resize(size_t(st.st_size));
    size_t done = 0;
    // The size may change while reading: take what is there, up to the size seen.
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            reason = std::strerror(errno);
            bytes.clear();
            return false;
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    bytes.resize(done);
    return true;
}

// Replaces any armed name, including a temporary that writeFile armed. An empty path disarms.
void removeOnInterrupt(const std::string& path)
{
    setRemoval(AT_FDCWD, path);
}

// Holds the root folder descriptor, the umask read at open, and the folder permissions that
// makeFolder recorded for finish, each as path parts with mode bits.
struct OutputTree::State {
    Fd root;
    // The default until open reads the real mask.
    mode_t mask = 022;
    std::vector<std::pair<std::vector<std::string>, int>> folderPermissions;

    // The folder named by the first `count` parts, opened one part at a time
    // from the root without following links; made when missing and `make`.
    Fd openFolder(const std::vector<std::string>& parts, size_t count, bool make, Problem& problem) const
    {
        // A duplicate, so the loop can reset its own descriptor without closing root.
        Fd folder(::dup(root.get()));
        if (folder.get() < 0) {
            problem = {Problem::Failed, 0, std::strerror(errno)};
            return Fd();
        }
        for (size_t i = 0; i < count; ++i) {
            const char* part = parts[i].c_str();
            const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
            int next = ::openat(folder.get(), part, flags);
            // Only a missing part is made. Mode 0777 is reduced by the umask. EEXIST from another
            // creator is accepted, because the second openat checks what is there.
            if (next < 0 && errno == ENOENT && make) {
                if (::mkdirat(folder.get(), part, 0777) != 0 && errno != EEXIST) {
                    problem = {Problem::Failed, i + 1, std::strerror(errno)};
                    return Fd();
                }
                next = ::openat(folder.get(), part, flags);
            }
            // The reported depth is i + 1, the count of parts up to and including the failing one.
            // For example, parts {"a","b"} failing at "b" report 2.
            if (next < 0) {
                const int error = errno;
                struct stat st;
                // A link is reported as Link whatever error O_NOFOLLOW gave on it. Otherwise
                // ENOTDIR or ELOOP means the part is a file or some other non-folder.
                if (::fstatat(folder.get(), part, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                    problem = {Problem::Link, i + 1, {}};
                else if (error == ENOTDIR || error == ELOOP)
                    problem = {Problem::NotFolder, i + 1, {}};
                else
                    problem = {Problem::Failed, i + 1, std::strerror(error)};
                return Fd();
            }
            folder.reset(next);
        }
        return folder;
    }
};

OutputTree::OutputTree() : state_(new State) {}

OutputTree::~OutputTree()
{
    delete state_;
}

// Opens dir as the root, following links in dir itself, unlike the parts below it. When dir is
// missing, each prefix ending at a slash is made: "out/a/b" tries "out", then "out/a", then
// "out/a/b".
bool OutputTree::open(const std::string& dir, std::string& error)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    int fd = ::open(dir.c_str(), flags);
    if (fd < 0 && errno == ENOENT) {
        // Missing folders on the way are made; the caller named them.
        std::string path;
        for (size_t at = 0; at != std::string::npos;) {
            at = dir.find('/', at + 1);
            path = dir.substr(0, at);
            // The first failure other than EEXIST stops the making; the second open then reports
            // the resulting error.
            if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
                break;
        }
        fd = ::open(dir.c_str(), flags);
    }
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    state_->root.reset(fd);
    // fchmod does not apply the umask, so the mask read here is removed by hand when permissions
    // are set later.
    state_->mask = fileModeMask();
    // Installed before any write, so a signal during the first write already finds the handler.
    installInterruptHandlers();
    return true;
}

// Writes data under the root at parts. Folders before the last part are made; the target must be
// absent, or a regular file when overwrite is set, and never a link. On success problem is None.
bool OutputTree::writeFile(const std::vector<std::string>& parts, const uint8_t* data, size_t size, bool overwrite,
                           int permissions, Problem& problem)
{
    problem = Problem();
    if (parts.empty()) {
        problem = {Problem::NotFile, 0, {}};
        return false;
    }
    Fd folder = state_->openFolder(parts, parts.size() - 1, true, problem);
    if (folder.get() < 0)
        return false;
    const char* name = parts.back().c_str();
    struct stat st;
    // If fstatat fails, including when the name is missing, the code goes on to create the file.
    if (::fstatat(folder.get(), name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode))
            problem = {Problem::Link, parts.size(), {}};
        else if (!S_ISREG(st.st_mode))
            problem = {Problem::NotFile, parts.size(), {}};
        else if (!overwrite)
            problem = {Problem::Exists, parts.size(), {}};
        if (problem.kind != Problem::None)
            return false;
    }

    // A short temporary name: the file's own name may already be as long as
    // the file system allows.
    std::random_device random;
    std::string temporary;
    Fd file;
    // Tries up to 100 random names. O_EXCL makes a taken name fail with EEXIST and the loop tries
    // again; any other error stops at once, with errno kept for the report.
    for (int attempt = 0; attempt < 100 && file.get() < 0; ++attempt) {
        char text[32];
        std::snprintf(text, sizeof text, ".megadata-%08x", unsigned(random()));
        temporary = text;
        // Signals are held from before the create until the name is armed. A signal pending
        // meanwhile is delivered as the hold ends and finds the temporary armed for removal.
        InterruptsHeld hold;
        file.reset(::openat(folder.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            S_IRUSR | S_IWUSR));
        if (file.get() >= 0)
            setRemoval(folder.get(), temporary);
        else if (errno != EEXIST)
            break;
    }
    if (file.get() < 0) {
        // Reported at the depth of the containing folder, where the temporary lives.
        problem = {Problem::Failed, parts.size() - 1, std::strerror(errno)};
        return false;
    }
    size_t done = 0;
    int error = 0;
    while (done < size) {
        const ssize_t n = ::write(file.get(), data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 is treated as a full disk.
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += size_t(n);
    }
    // A negative permissions value means 0666; otherwise only the low nine bits count. The umask
    // is removed from either, so 0777 with umask 027 becomes 0750.
    const mode_t mode = mode_t(permissions < 0 ? 0666 : (permissions & 0777)) & ~state_->mask;
    if (!error && ::fchmod(file.get(), mode) != 0)
        error = errno;
    // release passes the descriptor to close so that Fd does not close it again. A close error is
    // kept, since close can report a failed write.
    if (::close(file.release()) != 0 && !error)
        error = errno;
    // rename replaces the target in one step, so readers see either the old file or the new one.
    if (!error && ::renameat(folder.get(), temporary.c_str(), folder.get(), name) != 0)
        error = errno;
    if (error)
        ::unlinkat(folder.get(), temporary.c_str(), 0);
    // Disarms only after the temporary has been renamed or unlinked.
    setRemoval(AT_FDCWD, "");
    if (error) {
        problem = {Problem::Failed, parts.size(), std::strerror(error)};
        return false;
    }
    return true;
}

// Makes every missing folder of parts and records permissions, which finish applies later. Empty
// parts open the root itself, so the permissions then apply to the root.
bool OutputTree::makeFolder(const std::vector<std::string>& parts, int permissions, Problem& problem)
{
    problem = Problem();
    Fd folder = state_->openFolder(parts, parts.size(), true, problem);
    if (folder.get() < 0)
        return false;
    if (permissions >= 0)
        state_->folderPermissions.emplace_back(parts, permissions & 0777);
    return true;
}

// Applies the recorded permissions deepest first. stable_sort orders by part count and keeps call
// order among equal depths: {"a","b"} is changed before {"a"}, so a folder that loses search
// permission cannot block reaching the one below it.
bool OutputTree::finish(Problem& problem, std::vector<std::string>& parts)
{
    problem = Problem();
    auto& folders = state_->folderPermissions;
    std::stable_sort(folders.begin(), folders.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const auto& [path, permissions] : folders) {
        // Folders are not made here, so one removed since it was recorded is reported rather than
        // made again.
        Fd folder = state_->openFolder(path, path.size(), false, problem);
        if (folder.get() >= 0 && ::fchmod(folder.get(), mode_t(permissions) & ~state_->mask) != 0)
            problem = {Problem::Failed, path.size(), std::strerror(errno)};
        // On the first failure, parts receives that path and the list is kept for another call.
        if (problem.kind != Problem::None) {
            parts = path;
            return false;
        }
    }
    folders.clear();
    return true;
}

} // namespace platform

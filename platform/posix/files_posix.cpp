#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace platform {

std::FILE* openPrivateFile(const char* path, bool append)
{
    if (!path || !*path)
        return nullptr;
    // O_NONBLOCK: opening a FIFO for writing would otherwise wait for a reader.
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (append ? O_APPEND : O_TRUNC);
    int fd = ::open(path, flags, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return nullptr;
    // O_NOFOLLOW only guards the last path component; also refuse anything
    // that is not a plain file (a FIFO would block the writer).
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, append ? "a" : "w");
    if (!file)
        ::close(fd);
    return file;
}

std::FILE* openRegularFile(const char* path)
{
    if (!path || !*path) {
        errno = ENOENT;
        return nullptr;
    }
    // A device is not even opened (opening some has effects of its own).
    struct stat st;
    if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    // O_NONBLOCK: a FIFO put there since would otherwise wait for a writer.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    int problem = 0;
    if (::fstat(fd, &st) != 0)
        problem = errno;
    else if (S_ISDIR(st.st_mode))
        problem = EISDIR;
    else if (!S_ISREG(st.st_mode))
        problem = EINVAL;
    // A regular file reads the same either way; blocking reads are what stdio expects.
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        problem = errno;
    std::FILE* file = problem ? nullptr : ::fdopen(fd, "rb");
    if (!file) {
        if (!problem)
            problem = errno;
        ::close(fd);
        errno = problem;
    }
    return file;
}

bool canOpenForReading(const char* path)
{
    if (!path || !*path) {
        errno = ENOENT;
        return false;
    }
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

std::string tempDirectory()
{
    const char* dir = std::getenv("TMPDIR");
    std::string result = dir && *dir ? dir : "/tmp";
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

std::string defaultLogPath(const char* fileName)
{
    return tempDirectory() + "/" + fileName;
}

int64_t tellFile(std::FILE* file)
{
    return ::ftello(file);
}

bool seekFile(std::FILE* file, int64_t offset, int origin)
{
    return ::fseeko(file, static_cast<off_t>(offset), origin) == 0;
}

bool readWholeFile(const char* path, std::vector<uint8_t>& bytes, std::string& reason, uint64_t maxBytes)
{
    bytes.clear();
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer; it is refused below.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat st;
    bool ok = false;
    if (::fstat(fd, &st) != 0) {
        reason = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        reason = "is a directory";
    } else if (!S_ISREG(st.st_mode)) {
        reason = "is not a regular file";
    } else if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        reason = "is larger than " + std::to_string(maxBytes) + " bytes";
    } else {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        ok = true;
        // The size may change while reading: take what is there, up to the size seen.
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                reason = std::strerror(errno);
                ok = false;
                break;
            }
            if (n == 0)
                break;
            done += static_cast<size_t>(n);
        }
        bytes.resize(done);
    }
    ::close(fd);
    if (!ok)
        bytes.clear();
    return ok;
}

namespace {

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

bool writeWholeFile(const char* path, const uint8_t* data, size_t size, std::string& error)
{
    const std::filesystem::path target(path);
    std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = std::string("cannot create a file in ") + target.parent_path().string() + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    const int writeErrno = errno;
    bool ok = done == size;
    ok = ::fchmod(fd, 0666 & ~currentUmask()) == 0 && ok;
    const bool closed = ::close(fd) == 0;
    if (!ok || !closed) {
        error = "cannot write " + target.string() + ": " + std::strerror(ok ? errno : writeErrno);
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), path) != 0) {
        error = "cannot put " + target.string() + " in place: " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace platform

#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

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

std::string tempDirectory()
{
    const char* dir = std::getenv("TMPDIR");
    std::string result = dir && *dir ? dir : "/tmp";
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

int64_t tellFile(std::FILE* file)
{
    return ::ftello(file);
}

bool seekFile(std::FILE* file, int64_t offset, int origin)
{
    return ::fseeko(file, static_cast<off_t>(offset), origin) == 0;
}

} // namespace platform

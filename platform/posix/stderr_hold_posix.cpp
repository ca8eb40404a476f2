/*
 * Diverts standard error into an unnamed temporary file while the object lives. release restores
 * the original stream and, when passOn is set, copies out what was held; the destructor does this
 * with passOn set to true. If any setup step fails, both descriptors are -1 and nothing is
 * diverted.
 */
#include "platform/stderr_hold.h"

#include <unistd.h>

#include <cstdio>

namespace platform {

StderrHold::StderrHold()
{
    std::FILE* file = std::tmpfile(); // unlinked already: nothing is left behind
    if (!file)
        return;
    // The dup keeps the file open after fclose frees the FILE.
    heldFd_ = ::dup(::fileno(file));
    std::fclose(file);
    if (heldFd_ < 0)
        return;
    std::fflush(stderr);
    savedFd_ = ::dup(STDERR_FILENO);
    if (savedFd_ < 0 || ::dup2(heldFd_, STDERR_FILENO) < 0) {
        if (savedFd_ >= 0)
            ::close(savedFd_);
        ::close(heldFd_);
        savedFd_ = heldFd_ = -1;
    }
}

StderrHold::~StderrHold() { release(true); }

void StderrHold::release(bool passOn)
{
    // Returns at once if setup failed or release already ran.
    if (savedFd_ < 0)
        return;
    std::fflush(stderr);
    ::dup2(savedFd_, STDERR_FILENO);
    ::close(savedFd_);
    savedFd_ = -1;
    if (passOn && ::lseek(heldFd_, 0, SEEK_SET) == 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(heldFd_, buffer, sizeof buffer)) > 0)
            if (::write(STDERR_FILENO, buffer, static_cast<size_t>(n)) != n)
                break;
    }
    ::close(heldFd_);
    heldFd_ = -1;
}

} // namespace platform

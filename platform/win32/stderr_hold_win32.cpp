// The hold on standard error with the C runtime's descriptors. tmpfile() is
// no use here: the runtime creates it in the root of the current drive, where
// an ordinary user may not write. The file goes in the temporary folder and is
// deleted by the system when the last handle to it closes.

#include "platform/stderr_hold.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "platform/files.h"

namespace platform {

namespace {

constexpr int kStderrFd = 2;

// A new empty file in the temporary folder, open for reading and writing as
// a binary descriptor; -1 when none can be had.
int openHeldFile()
{
    const std::string folder = tempDirectory();
    char name[MAX_PATH];
    if (GetTempFileNameA(folder.c_str(), "err", 0, name) == 0) // creates the file, so the name is ours
        return -1;
    HANDLE handle = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                TRUNCATE_EXISTING, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DeleteFileA(name);
        return -1;
    }
    // Binary: _dup2 hands this descriptor's mode to standard error while it is
    // held, so the runtime's line-end translation happens once, on passing on.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd < 0)
        CloseHandle(handle);
    return fd;
}

} // namespace

StderrHold::StderrHold()
{
    heldFd_ = openHeldFile();
    if (heldFd_ < 0)
        return;
    std::fflush(stderr);
    // A program without a console may have no standard error at all: then
    // there is nothing to hold.
    savedFd_ = _dup(kStderrFd);
    if (savedFd_ < 0 || _dup2(heldFd_, kStderrFd) != 0) {
        if (savedFd_ >= 0)
            _close(savedFd_);
        _close(heldFd_);
        savedFd_ = heldFd_ = -1;
    }
}

StderrHold::~StderrHold() { release(true); }

void StderrHold::release(bool passOn)
{
    if (savedFd_ < 0)
        return;
    std::fflush(stderr);
    _dup2(savedFd_, kStderrFd);
    _close(savedFd_);
    savedFd_ = -1;
    if (passOn && _lseek(heldFd_, 0, SEEK_SET) == 0) {
        char buffer[4096];
        int n;
        while ((n = _read(heldFd_, buffer, sizeof buffer)) > 0)
            if (_write(kStderrFd, buffer, static_cast<unsigned>(n)) != n)
                break;
    }
    _close(heldFd_); // the last handle: the system deletes the file
    heldFd_ = -1;
}

} // namespace platform

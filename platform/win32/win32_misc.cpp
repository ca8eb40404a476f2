// The clock and shutdown on Win32.

#include <windows.h>

#include "platform/win32/win32_backends.h"

namespace platform::win32 {

namespace {

class Win32Clock final : public Clock {
public:
    uint32_t tickCount() override { return GetTickCount(); }
};

Win32Clock win32Clock;

} // namespace

Clock& systemClock() { return win32Clock; }

void shutdown()
{
    platform::display().restoreMode();
    releaseWindowsAtExit();
    systemSound().close();
}

} // namespace platform::win32

// Message boxes on Win32.

#include <windows.h>

#include <cstdio>

#include "platform/port.h"

namespace platform::port {

// MessageBoxA with MB_OK and the error icon. The owner is an HWND.
void showMessageBox(const char* text, const char* caption, MessageIcon, OwnerHandle owner)
{
    // Also on stderr, as on the other platforms: logs keep what the viewer saw.
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    if (MessageBoxA(static_cast<HWND>(owner), text, caption, MB_OK | MB_ICONERROR) == 0)
        std::fprintf(stderr, "(no message box: error %lu)\n", static_cast<unsigned long>(GetLastError()));
}

} // namespace platform::port

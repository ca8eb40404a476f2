// Message boxes on Win32.

#include <windows.h>

#include <cstdio>

#include "platform/win32/win32_dialogs.h"

namespace platform::win32 {

namespace {

class Win32MessageBoxes final : public MessageBoxes {
public:
    void show(const char* text, const char* caption, MessageIcon, OwnerHandle owner) override
    {
        // Also on stderr, as on the other platforms: logs keep what the viewer saw.
        std::fprintf(stderr, "%s: %s\n", caption, text);
        std::fflush(stderr);
        if (MessageBoxA(static_cast<HWND>(owner), text, caption, MB_OK | MB_ICONERROR) == 0)
            std::fprintf(stderr, "(no message box: error %lu)\n", static_cast<unsigned long>(GetLastError()));
    }
};

Win32MessageBoxes win32MessageBoxes;

} // namespace

MessageBoxes& systemMessageBoxes() { return win32MessageBoxes; }

} // namespace platform::win32

#pragma once
// The system backends of the platform services on Win32 and WGL. Only
// platform/ sees this.

#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/gl_procs.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "platform/win32/win32_dialogs.h"
#include "platform/win32/win32_sound.h"

namespace platform::win32 {

Clock& systemClock();
Display& systemDisplay();
WindowSystem& systemWindowSystem();
GlProc systemGlProcAddress(const char* name);

// Releases the GL context and the window that the show left up (see shutdown).
void releaseWindowsAtExit();

// platform::shutdown on Windows: back to the desktop mode, the show window
// and its context released, sound closed. Safe to call twice.
void shutdown();

} // namespace platform::win32

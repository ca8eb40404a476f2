#pragma once
// The system backends of the platform services on SDL2. Only platform/ sees this.

#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/gl_procs.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "platform/sdl/sdl_sound.h"

namespace platform::sdl {

Clock& systemClock();
Display& systemDisplay();
WindowSystem& systemWindowSystem();
MessageBoxes& systemMessageBoxes();
DialogHost& systemDialogHost();
GlProc systemGlProcAddress(const char* name);

// Starts SDL's video subsystem once. With no display at all and allowOffscreen,
// falls back to the offscreen driver (GL without a screen). False when video
// cannot start; the reason goes to stderr.
bool initVideo(bool allowOffscreen);

// Releases the GL context and the window that the show left up, before the
// video subsystem closes (see shutdown).
void releaseWindowsAtExit();

// platform::shutdown on SDL: leaves fullscreen, releases what the show left
// up, and closes SDL. Safe to call twice.
void shutdown();

} // namespace platform::sdl

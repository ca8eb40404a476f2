#pragma once
// Everything a port writes: the functions below, grouped by service. Each port
// folder (sdl/ with its library neighbours turbojpeg/, mpg123/, openmpt/ and
// posix/; win32/) defines exactly this list, and the build links one port.
// The portable core (core/) does the rest on top of it: the window system's
// class registry, message queue, dispatch, present and release at exit; the
// sound mixer; the dialog model; the offscreen framebuffer and context. The
// services a program calls (tickCount(), display(), windowSystem(), ...) are
// these until a test swaps in a fake of its own (services.cpp).
//
// Besides these functions a port defines the decoders and file services whose
// headers are public: readJpegInfo and decodeJpeg (jpeg.h), Mp3Stream
// (mp3_stream.h), ModuleSong (module_song.h), and the file, file tree,
// terminal and stderr hold services (files.h, file_tree.h, terminal.h,
// stderr_hold.h, built apart as platform_files).
//
// Everything here runs on the program's thread. Only platform/ and the ports'
// own tests see this.

#include <cstdint>

#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/gl_procs.h"
#include "platform/message_box.h"
#include "platform/sound.h"
#include "platform/window.h"

namespace platform {

// The port's own part of a window (its handles, its GL context); the core's
// WindowObject holds one.
struct NativeWindow;

namespace port {

// --- Start and end -------------------------------------------------------

// False when nothing of the system was started, so shutdown has nothing to undo.
bool systemStarted();
// Closes what the port opened of the system, once the core has left
// fullscreen and released the windows. Safe to call twice.
void closeSystem();

// --- Clock ---------------------------------------------------------------

// Milliseconds, unsigned 32-bit, wrapping.
uint32_t tickCount();

// --- Display modes (see display.h) ---------------------------------------

bool displayMode(int index, DisplayMode& out);
bool switchDisplayMode(const DisplayMode& mode);
void restoreDisplayMode();

// --- Native windows and their GL context ---------------------------------

// Registers a window class with the system, where the system has them. False
// when the system refuses it.
bool registerWindowClass(const char* className);
void unregisterWindowClass(const char* className);

// Creates and shows the native window that `window` asks for, sets
// window.native before the system can send it anything, and calls
// core::windowCreated(window) as soon as the native window exists (the window
// procedure's Create). False when the system refused the window or the
// procedure destroyed it during Create; nothing native is left then.
bool createNativeWindow(WindowObject& window, const WindowRequest& request);

// A window that is never shown, width x height, for an offscreen context.
// nullptr when the system cannot make one.
NativeWindow* createHiddenWindow(int width, int height);

// Takes the native window down. The window procedure is not called.
void destroyNativeWindow(NativeWindow* native);

// Creates a GL context for the native window with the pixel format and makes
// it current on this thread. nullptr when that cannot be had (the reason goes
// to stderr).
GlContext createGlContext(NativeWindow& native, const PixelFormat& format);
// True when the window has a GL context and it is current on this thread.
bool glContextIsCurrent(NativeWindow& native);
// Deletes the window's GL context, if it has one, leaving no context current
// on this thread when it was.
void deleteGlContext(NativeWindow& native);

// How presents meet the display's refresh once the context exists.
enum class SwapSync {
    None,    // the system cannot sync: the core paces presents itself
    Synced,  // swaps wait for the display
    Claimed, // the driver says swaps wait; the core watches the first presents to see
};
SwapSync syncSwapsToDisplay(NativeWindow& native);

// The size in pixels of what a swap shows.
void drawableSize(NativeWindow& native, int& width, int& height);
void swapBuffers(NativeWindow& native);

// Handles one native event, if one is waiting: what the window procedure
// would see of it goes to core::postMessage, the rest to the system's own
// handling or nowhere. False when no event was waiting.
bool pollNativeEvent();
// As pollNativeEvent, but waits for the event. False when the system's
// queue failed.
bool waitNativeEvent();

void focusWindow(NativeWindow& native);
// Hides the mouse pointer over the show's window.
void hideCursor();

// --- GL entry points -----------------------------------------------------

// nullptr when the driver of the current context does not have it.
GlProc glProcAddress(const char* name);

// --- Message boxes and the setup dialog ----------------------------------

// Returns when the viewer has closed the box. The text also goes to stderr.
void showMessageBox(const char* text, const char* caption, MessageIcon icon, OwnerHandle owner);

// See DialogHost::runModal.
int runModalDialog(const DialogTemplate& dialogTemplate, DialogProc proc);

// --- Sound ---------------------------------------------------------------

// The system's sound service: the core's Mixer over the port's output
// device, made once and kept for as long as the port's closeSystem needs it.
Sound& systemSound();

} // namespace port
} // namespace platform

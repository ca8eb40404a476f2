#pragma once
// The window system on every port: the class registry, the message queue and
// dispatch, presenting through the offscreen framebuffer with pacing, and the
// release at exit. The port (port.h) supplies the native windows, their GL
// context, the swap and the native events; it calls back into the functions
// below. Only platform/ sees this.

#include <cstdint>

#include "platform/core/gl_framebuffer.h"
#include "platform/window.h"

namespace platform {
struct NativeWindow; // the port's (port.h)
}

struct platform::WindowObject {
    NativeWindow* native = nullptr; // the port's; nullptr until the port has made it
    WindowProc proc = nullptr;
    int width = 0;  // client area, pixels
    int height = 0; // client area, pixels
    bool popup = false;
    bool destroyed = false;
    int refreshRate = 0; // as asked for; 0: unknown
    // Offscreen framebuffer the show draws into; none when the driver has no
    // framebuffer objects (the show then draws into the back buffer directly).
    GlFramebuffer framebuffer;
    // Pacing when the system cannot sync presents to the display.
    bool pace = false;
    FramePacer pacer;
    // Watching the first presents of a window whose driver claims to sync.
    bool watchSync = false;
    int presentsSeen = 0;
    uint32_t firstPresentMs = 0;
};

namespace platform::core {

// The window system the program gets when no test has put another in place.
WindowSystem& systemWindowSystem();

// For ports: the procedure's Create, once the native window exists. False when
// the procedure destroyed the window meanwhile.
bool windowCreated(WindowObject& window);
// For ports: the system took the window down by itself. The procedure sees
// Destroy and the GL context goes, unless that has happened already.
void windowDestroyedBySystem(WindowObject& window);
// For ports: queues a message for the show's own dispatch.
void postMessage(const Message& message);
// The show's window; nullptr when there is none.
WindowObject* showWindow();

// Deletes the native window's GL context; the framebuffer's objects (and the
// GL layer's, when it is built in) go first when that context is current.
void deleteGlContext(NativeWindow& native, GlFramebuffer& framebuffer);

// The port's GL context for the native window, made current; with the GL
// layer built in, the layer starts its GL 1.1 state in it. nullptr when either
// fails (the reason goes to stderr).
GlContext createGlContext(NativeWindow& native, const PixelFormat& format);

// At the end of the process, a window the show did not take down (its failure
// paths end without teardown): the GL context is released and deleted and the
// native window removed, without calling the window procedure. The context
// goes before the system's display connection closes: closing that under a
// context still current can deadlock the GL driver's worker threads (seen with
// Mesa llvmpipe: XCloseDisplay waits for ever on a rasterizer thread).
void releaseWindowsAtExit();

} // namespace platform::core

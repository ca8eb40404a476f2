#pragma once
// The one show window, its GL context, presenting, and the window messages.
//
// Windows belong to a registered class whose window procedure the platform
// calls: with Create while createWindow runs, with Destroy while destroyWindow
// runs, and with whatever dispatchMessage is given. All of it happens on the
// thread that created the window.
//
// The GL context draws into an offscreen framebuffer of the window's size that
// present() copies to the screen, so the frame just shown is still in the
// buffer the next frame draws into (several scenes draw over the previous
// frame). Scene code never binds framebuffers; glReadPixels reads this buffer.

#include <cstdint>

namespace platform {

struct WindowObject;
using WindowHandle = WindowObject*;
using GlContext = void*;

enum class MessageKind {
    Create,  // the window is being created
    Close,   // the viewer asked to close the window
    Destroy, // the window is being destroyed
    Size,    // the window's size changed
    KeyDown, // key holds the virtual key code
    KeyUp,   // key holds the virtual key code
    Quit,    // left in the queue by postQuitMessage
};

// Virtual key codes that the show looks at.
constexpr int kKeyEscape = 27;
constexpr int kKeyReturn = 13;

struct Message {
    MessageKind kind = MessageKind::Quit;
    int key = 0;
};

using WindowProc = long (*)(WindowHandle window, const Message& message);

struct WindowRequest {
    const char* className = "";
    const char* title = "";
    int width = 0;       // client area, pixels
    int height = 0;      // client area, pixels
    bool popup = false;  // true: borderless, fullscreen in the switched display mode
    int refreshRate = 0; // hertz, paces presents when the system cannot sync; 0: 70 Hz
};

struct PixelFormat {
    int colorBits = 24; // red + green + blue
    int alphaBits = 0;  // destination alpha
    int depthBits = 24;
    bool doubleBuffer = true;
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // False when the name is already registered.
    virtual bool registerClass(const char* className, WindowProc proc) = 0;
    virtual void unregisterClass(const char* className) = 0;

    // Creates and shows the window, calling the class's procedure with Create.
    // nullptr when the class is unknown, the system refused, or the procedure
    // destroyed the window during Create.
    virtual WindowHandle createWindow(const WindowRequest& request) = 0;
    // Calls the procedure with Destroy, then removes the window (and its GL context).
    virtual void destroyWindow(WindowHandle window) = 0;

    // Creates a GL context for the window with the given pixel format and makes
    // it current on this thread. nullptr when the format cannot be had or the
    // context cannot be created or made current.
    virtual GlContext createGlContext(WindowHandle window, const PixelFormat& format) = 0;

    // glFinish, the frame to the screen, glFlush; then waits for the next
    // refresh when the system cannot sync to it. Leaves the show's GL state as it was.
    virtual void present(WindowHandle window) = 0;

    // True when a message for the window procedure is waiting. Events that the
    // procedure would ignore (mouse motion, focus changes) are dropped here so
    // they cannot hold up a key press.
    virtual bool peekMessage() = 0;
    // Takes the waiting message (waits for one if none is waiting).
    virtual bool getMessage(Message& message) = 0;
    // Calls the window procedure of the show window with the message.
    virtual long dispatchMessage(const Message& message) = 0;
    virtual void postQuitMessage() = 0;

    virtual void setFocus(WindowHandle window) = 0;
    // Hides the mouse pointer over the window.
    virtual void hideCursor() = 0;
};

WindowSystem& windowSystem();
// nullptr puts the system's window system back.
void useWindowSystem(WindowSystem* system);

} // namespace platform

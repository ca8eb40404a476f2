// The window system on top of a port's native windows.

#include "platform/core/window_core.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <GL/gl.h>

#include <cstdio>
#include <deque>
#include <map>
#include <string>

#include "platform/port.h"
#ifdef SHOW_GL_LAYER
#include "fixedgl/fixedgl.h"
#endif

namespace platform::core {

namespace {

class CoreWindowSystem final : public WindowSystem {
public:
    bool registerClass(const char* className, WindowProc proc) override
    {
        // A name already registered is refused before the port is asked, and the registry records
        // a name only once the port has registered it.
        if (classes.count(className) || !port::registerWindowClass(className))
            return false;
        classes.emplace(className, proc);
        return true;
    }

    void unregisterClass(const char* className) override
    {
        if (classes.erase(className))
            port::unregisterWindowClass(className);
    }

    WindowHandle createWindow(const WindowRequest& request) override
    {
        auto cls = classes.find(request.className);
        if (cls == classes.end() || request.width <= 0 || request.height <= 0)
            return nullptr;
        auto* w = new WindowObject;
        w->proc = cls->second;
        w->width = request.width;
        w->height = request.height;
        w->popup = request.popup;
        w->refreshRate = request.refreshRate;
        w->pacer.setRate(request.refreshRate);
        // The new window becomes the show's window before the port makes it, so messages
        // dispatched during creation reach its procedure. pendingCreate tells destroyWindow, if
        // the procedure destroys the window while handling Create, to leave the object for this
        // function to delete.
        window = w;

        pendingCreate = w;
        const bool created = port::createNativeWindow(*w, request);
        pendingCreate = nullptr;
        if (!created) {
            // The procedure may already have cleared window through destroyWindow, or another
            // window may have taken its place, so only this entry is cleared.
            if (window == w)
                window = nullptr;
            delete w;
            return nullptr;
        }
        return w;
    }

    void destroyWindow(WindowHandle w) override
    {
        if (!w || w->destroyed)
            return;
        // Marked first, so a second destroyWindow from inside the Destroy handler returns at once.
        w->destroyed = true;
        w->proc(w, Message{MessageKind::Destroy, 0});
        if (w->native)
            deleteGlContext(*w->native, w->framebuffer);
        if (window == w) {
            window = nullptr;
            // Queued messages would otherwise go to the next show window.
            messages.clear();
        }
        // While the window procedure handles Create, the port takes the native
        // window down and the object lives on until createWindow has seen that.
        if (w == pendingCreate)
            return;
        if (w->native)
            port::destroyNativeWindow(w->native);
        delete w;
    }

    GlContext createGlContext(WindowHandle w, const PixelFormat& format) override
    {
        if (!w || !w->native)
            return nullptr;
        GlContext context = core::createGlContext(*w->native, format);
        if (!context)
            return nullptr;
        // A missing framebuffer does not stop the context: it is still returned, and present then
        // swaps the back buffer directly.
        if (!w->framebuffer.create(w->width, w->height, format, port::glProcAddress))
            std::fprintf(stderr, "GL: no framebuffer objects; frames are drawn to the back buffer\n");
        // Sync to the display where the system can; pace presents ourselves otherwise.
        const port::SwapSync sync = port::syncSwapsToDisplay(*w->native);
        // Pacing starts at once when presents cannot be synced. When the system only claims to
        // sync, checkSync watches the first presents.
        w->pace = sync == port::SwapSync::None;
        w->watchSync = sync == port::SwapSync::Claimed;
        return context;
    }

    void present(WindowHandle w) override
    {
        // Drawing is finished before the copy. The copy goes to the drawable's size as the port
        // reports it now, not the size asked for. Rebinding after the swap sends the next frame
        // into the framebuffer again.
        glFinish();
        if (w->framebuffer.exists()) {
            int drawableWidth = 0, drawableHeight = 0;
            port::drawableSize(*w->native, drawableWidth, drawableHeight);
            w->framebuffer.copyToWindow(drawableWidth, drawableHeight);
            port::swapBuffers(*w->native);
            w->framebuffer.rebind();
        } else {
            port::swapBuffers(*w->native);
        }
        glFlush();
        if (!w->pace && w->watchSync)
            checkSync(*w);
        if (w->pace)
            w->pacer.waitForNextFrame();
    }

    bool peekMessage() override
    {
        // Reads native events without blocking, and only until one of them queues a message.
        while (messages.empty() && port::pollNativeEvent()) {
        }
        return !messages.empty();
    }

    bool getMessage(Message& message) override
    {
        // Blocks on native events until a message is queued. Returns false when the port's wait
        // fails, or for Quit, which is taken off the queue like any other message.
        while (messages.empty())
            if (!port::waitNativeEvent())
                return false;
        message = messages.front();
        messages.pop_front();
        return message.kind != MessageKind::Quit;
    }

    long dispatchMessage(const Message& message) override
    {
        // Every message goes to the one show window. With no window, or for Quit, nothing is
        // called.
        if (!window || message.kind == MessageKind::Quit)
            return 0;
        return window->proc(window, message);
    }

    // Our own queue entry rather than the system's: on Win32 a WM_QUIT left in
    // the thread's queue would close the next message box at once.
    void postQuitMessage() override { messages.push_back(Message{MessageKind::Quit, 0}); }

    void setFocus(WindowHandle w) override { port::focusWindow(*w->native); }

    void hideCursor() override { port::hideCursor(); }

    void releaseAtExit()
    {
        // Unlike destroyWindow, this sends no Destroy and keeps the object. Marking it destroyed
        // makes later destroyWindow or windowDestroyedBySystem calls return at once.
        WindowObject* w = window;
        if (!w || w->destroyed)
            return;
        w->destroyed = true;
        if (w->native) {
            deleteGlContext(*w->native, w->framebuffer);
            port::destroyNativeWindow(w->native);
            w->native = nullptr;
        }
        window = nullptr;
        messages.clear();
    }

    // A driver can accept a swap interval and still not wait for the display
    // (a virtual display has none). When the first presents come much faster
    // than the refresh rate, pace them ourselves.
    static void checkSync(WindowObject& w)
    {
        constexpr int kWatched = 30;
        const uint32_t now = port::tickCount();
        if (w.presentsSeen == 0)
            w.firstPresentMs = now;
        if (++w.presentsSeen != kWatched)
            return;
        // The check runs once, at the 30th present. At 60 Hz, expectedMs is 29 * 1000 / 60 = 483,
        // so 30 presents within 241 ms turn pacing on. The value 70 is used when the rate is
        // unknown.
        const int hz = w.refreshRate > 0 ? w.refreshRate : 70;
        const uint32_t expectedMs = static_cast<uint32_t>((kWatched - 1) * 1000 / hz);
        // Unsigned subtraction keeps the interval right across a wrap of the tick count.
        if (now - w.firstPresentMs < expectedMs / 2)
            w.pace = true;
    }

    std::map<std::string, WindowProc> classes;
    WindowObject* window = nullptr;
    WindowObject* pendingCreate = nullptr;
    std::deque<Message> messages;
};

CoreWindowSystem coreWindowSystem;

} // namespace

WindowSystem& systemWindowSystem() { return coreWindowSystem; }

GlContext createGlContext(NativeWindow& native, const PixelFormat& format)
{
    GlContext context = port::createGlContext(native, format);
#ifdef SHOW_GL_LAYER
    // With the GL layer built in, a context in which the layer could not start is deleted and
    // reported as a failure.
    if (context && !fixedgl::contextCreated()) {
        port::deleteGlContext(native);
        return nullptr;
    }
#endif
    return context;
}

void deleteGlContext(NativeWindow& native, GlFramebuffer& framebuffer)
{
    // Freeing the framebuffer's objects and the layer's state needs their context current.
    // Otherwise only the port's context is deleted.
    if (port::glContextIsCurrent(native)) {
        framebuffer.destroy();
#ifdef SHOW_GL_LAYER
        fixedgl::contextDestroyed();
#endif
    }
    port::deleteGlContext(native);
}

bool windowCreated(WindowObject& w)
{
    // Handling Create may lead the procedure to destroy the window, which marks it destroyed.
    w.proc(&w, Message{MessageKind::Create, 0});
    return !w.destroyed;
}

void windowDestroyedBySystem(WindowObject& w)
{
    // Neither the native window nor the object is deleted here.
    if (w.destroyed)
        return;
    w.destroyed = true;
    w.proc(&w, Message{MessageKind::Destroy, 0});
    if (w.native)
        deleteGlContext(*w.native, w.framebuffer);
}

// The message is queued even with no show window. dispatchMessage drops it if there is still none
// when it is dispatched.
void postMessage(const Message& message) { coreWindowSystem.messages.push_back(message); }

WindowObject* showWindow() { return coreWindowSystem.window; }

void releaseWindowsAtExit() { coreWindowSystem.releaseAtExit(); }

} // namespace platform::core

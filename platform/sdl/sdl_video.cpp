// Display modes, the show window, its GL context and presenting, on SDL2.

#include <SDL.h>
#define GL_GLEXT_PROTOTYPES 0
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>

#include "platform/gl_framebuffer.h"
#include "platform/offscreen_context.h"
#include "platform/sdl/sdl_backends.h"

struct platform::WindowObject {
    SDL_Window* sdlWindow = nullptr;
    SDL_GLContext context = nullptr;
    WindowProc proc = nullptr;
    int width = 0;
    int height = 0;
    bool popup = false;
    bool destroyed = false;
    // Offscreen framebuffer the show draws into; none when the driver has no
    // framebuffer objects (the show then draws into the back buffer directly).
    GlFramebuffer framebuffer;
    // Pacing when the system cannot sync presents to the display.
    bool pace = false;
    FramePacer pacer;
};

namespace platform::sdl {

bool initVideo(bool allowOffscreen)
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    const bool noDisplay = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER");
    if (noDisplay && allowOffscreen)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "video: %s\n", SDL_GetError());
        return false;
    }
    // With no display SDL may settle on a driver that shows nothing; a dialog
    // or window there would wait for a viewer who cannot see it.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible = driver && (!SDL_strcmp(driver, "offscreen") || !SDL_strcmp(driver, "dummy"));
    if (invisible && !allowOffscreen && !std::getenv("SDL_VIDEODRIVER")) {
        std::fprintf(stderr, "video: no display (only the '%s' driver is available)\n", driver);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

namespace {

GlProc sdlGlProc(const char* name) { return reinterpret_cast<GlProc>(SDL_GL_GetProcAddress(name)); }

// The pixel formats this platform can give: SDL asks GLX/EGL for at most
// 8 bits of alpha and 24 of depth.
bool pixelFormatAvailable(const PixelFormat& format)
{
    return format.colorBits > 0 && format.colorBits <= 32 && format.alphaBits >= 0 && format.alphaBits <= 8 &&
           format.depthBits >= 0 && format.depthBits <= 24;
}

void setContextAttributes(const PixelFormat& format)
{
    const int channel = format.colorBits >= 24 ? 8 : 5;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, format.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, format.depthBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, format.doubleBuffer ? 1 : 0);
}

class SdlDisplay final : public Display {
public:
    bool mode(int index, DisplayMode& out) override
    {
        if (!initVideo(false))
            return false;
        SDL_DisplayMode m;
        const int result = index == -1 ? SDL_GetDesktopDisplayMode(0, &m) : SDL_GetDisplayMode(0, index, &m);
        if (result != 0)
            return false;
        out.width = m.w;
        out.height = m.h;
        // SDL_BITSPERPIXEL says 24 for 32-bit modes; the byte count does not.
        out.bitsPerPixel = SDL_BYTESPERPIXEL(m.format) * 8;
        out.refreshRate = m.refresh_rate;
        const char* name = SDL_GetDisplayName(0);
        out.deviceName = name ? name : "";
        return true;
    }

    bool switchMode(const DisplayMode& mode) override
    {
        if (!initVideo(false))
            return false;
        SDL_DisplayMode want{};
        want.w = mode.width;
        want.h = mode.height;
        want.refresh_rate = mode.refreshRate;
        SDL_DisplayMode found;
        if (!SDL_GetClosestDisplayMode(0, &want, &found) || found.w != mode.width || found.h != mode.height)
            return false;
        pending = found;
        hasPending = true;
        return true;
    }

    void restoreMode() override;

    SDL_DisplayMode pending{};
    bool hasPending = false;
};

SdlDisplay sdlDisplay;

class SdlWindowSystem final : public WindowSystem {
public:
    bool registerClass(const char* className, WindowProc proc) override
    {
        return classes.emplace(className, proc).second;
    }

    void unregisterClass(const char* className) override { classes.erase(className); }

    WindowHandle createWindow(const WindowRequest& request) override
    {
        auto cls = classes.find(request.className);
        if (cls == classes.end() || request.width <= 0 || request.height <= 0 || !initVideo(false))
            return nullptr;
        setContextAttributes(PixelFormat{});
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
        if (request.popup)
            flags |= SDL_WINDOW_BORDERLESS;
        SDL_Window* sdlWindow = SDL_CreateWindow(request.title, 0, 0, request.width, request.height, flags);
        if (!sdlWindow) {
            std::fprintf(stderr, "window: %s\n", SDL_GetError());
            return nullptr;
        }
        if (request.popup) {
            if (sdlDisplay.hasPending)
                SDL_SetWindowDisplayMode(sdlWindow, &sdlDisplay.pending);
            SDL_SetWindowFullscreen(sdlWindow, SDL_WINDOW_FULLSCREEN);
        }
        SDL_ShowWindow(sdlWindow);

        auto* w = new WindowObject;
        w->sdlWindow = sdlWindow;
        w->proc = cls->second;
        w->width = request.width;
        w->height = request.height;
        w->popup = request.popup;
        w->pacer.setRate(request.refreshRate);
        window = w;

        pendingCreate = w;
        w->proc(w, Message{MessageKind::Create, 0});
        pendingCreate = nullptr;
        if (w->destroyed) {
            delete w;
            window = nullptr;
            return nullptr;
        }
        return w;
    }

    void destroyWindow(WindowHandle w) override
    {
        if (!w || w->destroyed)
            return;
        w->destroyed = true;
        w->proc(w, Message{MessageKind::Destroy, 0});
        if (w->context) {
            SDL_GL_MakeCurrent(w->sdlWindow, nullptr);
            SDL_GL_DeleteContext(w->context);
        }
        SDL_DestroyWindow(w->sdlWindow);
        w->sdlWindow = nullptr;
        if (window == w) {
            window = nullptr;
            messages.clear();
        }
        // While the window procedure handles Create, the object lives on until
        // createWindow has seen that it was destroyed.
        if (!creating(w))
            delete w;
    }

    GlContext createGlContext(WindowHandle w, const PixelFormat& format) override
    {
        if (!w || !pixelFormatAvailable(format))
            return nullptr;
        setContextAttributes(format);
        SDL_GLContext context = SDL_GL_CreateContext(w->sdlWindow);
        if (!context) {
            std::fprintf(stderr, "GL context: %s\n", SDL_GetError());
            return nullptr;
        }
        if (SDL_GL_MakeCurrent(w->sdlWindow, context) != 0) {
            SDL_GL_DeleteContext(context);
            return nullptr;
        }
        w->context = context;
        if (!w->framebuffer.create(w->width, w->height, format, sdlGlProc))
            std::fprintf(stderr, "GL: no framebuffer objects; frames are drawn to the back buffer\n");
        // Sync to the display where the system can; pace presents ourselves otherwise.
        const bool offscreenDriver = SDL_strcmp(SDL_GetCurrentVideoDriver(), "offscreen") == 0;
        SDL_DisplayMode current;
        const bool unknownRate = SDL_GetCurrentDisplayMode(0, &current) != 0 || current.refresh_rate == 0;
        w->pace = SDL_GL_SetSwapInterval(1) != 0 || offscreenDriver || unknownRate;
        return context;
    }

    void present(WindowHandle w) override
    {
        glFinish();
        if (w->framebuffer.exists()) {
            int drawableWidth = 0, drawableHeight = 0;
            SDL_GL_GetDrawableSize(w->sdlWindow, &drawableWidth, &drawableHeight);
            w->framebuffer.copyToWindow(drawableWidth, drawableHeight);
            SDL_GL_SwapWindow(w->sdlWindow);
            w->framebuffer.rebind();
        } else {
            SDL_GL_SwapWindow(w->sdlWindow);
        }
        glFlush();
        if (w->pace)
            w->pacer.waitForNextFrame();
    }

    bool peekMessage() override
    {
        if (!messages.empty())
            return true;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            Message message;
            if (translate(event, message)) {
                messages.push_back(message);
                return true;
            }
        }
        return false;
    }

    bool getMessage(Message& message) override
    {
        while (messages.empty()) {
            SDL_Event event;
            if (!SDL_WaitEvent(&event))
                return false;
            Message translated;
            if (translate(event, translated))
                messages.push_back(translated);
        }
        message = messages.front();
        messages.pop_front();
        return message.kind != MessageKind::Quit;
    }

    long dispatchMessage(const Message& message) override
    {
        if (!window || message.kind == MessageKind::Quit)
            return 0;
        return window->proc(window, message);
    }

    void postQuitMessage() override { messages.push_back(Message{MessageKind::Quit, 0}); }

    void setFocus(WindowHandle w) override
    {
        SDL_RaiseWindow(w->sdlWindow);
        SDL_SetWindowInputFocus(w->sdlWindow);
    }

    void hideCursor() override { SDL_ShowCursor(SDL_DISABLE); }

    // Leaves fullscreen on the show window, if there is one.
    void leaveFullscreen()
    {
        if (window && window->sdlWindow && window->popup)
            SDL_SetWindowFullscreen(window->sdlWindow, 0);
    }

private:
    bool creating(WindowHandle w) const { return w == pendingCreate; }

    static bool translate(const SDL_Event& event, Message& out)
    {
        switch (event.type) {
        case SDL_QUIT:
            out = {MessageKind::Close, 0};
            return true;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                out = {MessageKind::Close, 0};
                return true;
            }
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                out = {MessageKind::Size, 0};
                return true;
            }
            return false;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out = {event.type == SDL_KEYDOWN ? MessageKind::KeyDown : MessageKind::KeyUp, virtualKey(event.key.keysym)};
            return true;
        default:
            return false;
        }
    }

    // Printable keys and Escape, Return, Tab, Backspace keep their code (SDL
    // uses ASCII there, as virtual keys do for these); the rest get codes above
    // 0xFF so that none of them can be taken for Escape.
    static int virtualKey(const SDL_Keysym& key)
    {
        if (key.sym >= 0 && key.sym < 0x80)
            return key.sym >= 'a' && key.sym <= 'z' ? key.sym - 'a' + 'A' : key.sym;
        return 0x100 + key.scancode;
    }

public:
    // At the end of the process, a window the show did not take down (its
    // failure paths end without teardown): the GL context is released and
    // deleted before the display connection closes. Closing the connection
    // under a context still current can deadlock the GL driver's worker
    // threads (seen with Mesa llvmpipe: XCloseDisplay waits for ever on a
    // rasterizer thread). The window procedure is not called.
    void releaseAtExit()
    {
        WindowObject* w = window;
        if (!w || w->destroyed)
            return;
        if (w->context) {
            SDL_GL_MakeCurrent(w->sdlWindow, nullptr);
            SDL_GL_DeleteContext(w->context);
            w->context = nullptr;
        }
        SDL_DestroyWindow(w->sdlWindow);
        w->sdlWindow = nullptr;
        w->destroyed = true;
        window = nullptr;
        messages.clear();
    }

    std::map<std::string, WindowProc> classes;
    WindowObject* window = nullptr;
    WindowObject* pendingCreate = nullptr;
    std::deque<Message> messages;
};

SdlWindowSystem sdlWindowSystem;

void SdlDisplay::restoreMode()
{
    sdlWindowSystem.leaveFullscreen();
    hasPending = false;
}

} // namespace

Display& systemDisplay() { return sdlDisplay; }
WindowSystem& systemWindowSystem() { return sdlWindowSystem; }
void releaseWindowsAtExit() { sdlWindowSystem.releaseAtExit(); }

GlProc systemGlProcAddress(const char* name)
{
    return sdlGlProc(name);
}

} // namespace platform::sdl

namespace platform {

struct OffscreenContextImpl {
    WindowObject window;
};

OffscreenContext::~OffscreenContext() { close(); }

bool OffscreenContext::open(int width, int height)
{
    close();
    if (width <= 0 || height <= 0 || !sdl::initVideo(true))
        return false;
    const PixelFormat format;
    sdl::setContextAttributes(format);
    auto* impl = new OffscreenContextImpl;
    impl->window.width = width;
    impl->window.height = height;
    impl->window.sdlWindow =
        SDL_CreateWindow("offscreen", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (impl->window.sdlWindow)
        impl->window.context = SDL_GL_CreateContext(impl->window.sdlWindow);
    if (!impl->window.context || SDL_GL_MakeCurrent(impl->window.sdlWindow, impl->window.context) != 0 ||
        !impl->window.framebuffer.create(width, height, format, sdl::sdlGlProc)) {
        std::fprintf(stderr, "offscreen GL: %s\n", SDL_GetError());
        if (impl->window.context)
            SDL_GL_DeleteContext(impl->window.context);
        if (impl->window.sdlWindow)
            SDL_DestroyWindow(impl->window.sdlWindow);
        delete impl;
        return false;
    }
    impl_ = impl;
    return true;
}

void OffscreenContext::close()
{
    if (!impl_)
        return;
    SDL_GL_MakeCurrent(impl_->window.sdlWindow, nullptr);
    SDL_GL_DeleteContext(impl_->window.context);
    SDL_DestroyWindow(impl_->window.sdlWindow);
    delete impl_;
    impl_ = nullptr;
}

} // namespace platform

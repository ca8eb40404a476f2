// Display modes, native windows, their GL context and events, on SDL2.

#include <SDL.h>
#define GL_GLEXT_PROTOTYPES 0
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstdlib>

#include "platform/core/window_core.h"
#include "platform/port.h"
#include "platform/sdl/sdl_video.h"

struct platform::NativeWindow {
    SDL_Window* sdlWindow = nullptr;
    SDL_GLContext context = nullptr;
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
#ifdef SHOW_GL_LAYER
    // The show draws through our GL layer, which speaks OpenGL ES 2.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#endif
}

// The mode switchMode chose, which the next fullscreen window takes.
SDL_DisplayMode pendingMode{};
bool hasPendingMode = false;

// Printable keys and Escape, Return, Tab, Backspace keep their code (SDL
// uses ASCII there, as virtual keys do for these); the rest get codes above
// 0xFF so that none of them can be taken for Escape.
int virtualKey(const SDL_Keysym& key)
{
    if (key.sym >= 0 && key.sym < 0x80)
        return key.sym >= 'a' && key.sym <= 'z' ? key.sym - 'a' + 'A' : key.sym;
    return 0x100 + key.scancode;
}

// The message the window procedure sees of an event; false for events it ignores.
bool translate(const SDL_Event& event, Message& out)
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

void handle(const SDL_Event& event)
{
    Message message;
    if (translate(event, message))
        core::postMessage(message);
}

} // namespace

} // namespace platform::sdl

namespace platform::port {

using sdl::initVideo;

bool displayMode(int index, DisplayMode& out)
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

bool switchDisplayMode(const DisplayMode& mode)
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
    sdl::pendingMode = found;
    sdl::hasPendingMode = true;
    return true;
}

// SDL switches the mode with the fullscreen window, so leaving fullscreen on
// the show window, if there is one, is what gives the desktop mode back.
void restoreDisplayMode()
{
    const WindowObject* w = core::showWindow();
    if (w && w->native && w->native->sdlWindow && w->popup)
        SDL_SetWindowFullscreen(w->native->sdlWindow, 0);
    sdl::hasPendingMode = false;
}

// SDL has no window classes.
bool registerWindowClass(const char*) { return true; }
void unregisterWindowClass(const char*) {}

bool createNativeWindow(WindowObject& window, const WindowRequest& request)
{
    if (!initVideo(false))
        return false;
    // The window's visual comes from the GL attributes as they are when it is made.
    sdl::setContextAttributes(PixelFormat{});
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (request.popup)
        flags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* sdlWindow = SDL_CreateWindow(request.title, 0, 0, request.width, request.height, flags);
    if (!sdlWindow) {
        std::fprintf(stderr, "window: %s\n", SDL_GetError());
        return false;
    }
    if (request.popup) {
        if (sdl::hasPendingMode)
            SDL_SetWindowDisplayMode(sdlWindow, &sdl::pendingMode);
        SDL_SetWindowFullscreen(sdlWindow, SDL_WINDOW_FULLSCREEN);
    }
    SDL_ShowWindow(sdlWindow);

    window.native = new NativeWindow{sdlWindow, nullptr};
    if (!core::windowCreated(window)) {
        destroyNativeWindow(window.native);
        window.native = nullptr;
        return false;
    }
    return true;
}

NativeWindow* createHiddenWindow(int width, int height)
{
    if (!initVideo(true))
        return nullptr;
    sdl::setContextAttributes(PixelFormat{});
    SDL_Window* sdlWindow = SDL_CreateWindow("offscreen", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!sdlWindow) {
        std::fprintf(stderr, "offscreen window: %s\n", SDL_GetError());
        return nullptr;
    }
    return new NativeWindow{sdlWindow, nullptr};
}

void destroyNativeWindow(NativeWindow* native)
{
    if (native->sdlWindow)
        SDL_DestroyWindow(native->sdlWindow);
    delete native;
}

GlContext createGlContext(NativeWindow& native, const PixelFormat& format)
{
    if (!sdl::pixelFormatAvailable(format))
        return nullptr;
    sdl::setContextAttributes(format);
    SDL_GLContext context = SDL_GL_CreateContext(native.sdlWindow);
    if (!context) {
        std::fprintf(stderr, "GL context: %s\n", SDL_GetError());
        return nullptr;
    }
    if (SDL_GL_MakeCurrent(native.sdlWindow, context) != 0) {
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    native.context = context;
    return context;
}

bool glContextIsCurrent(NativeWindow& native)
{
    return native.context && SDL_GL_GetCurrentContext() == native.context;
}

void deleteGlContext(NativeWindow& native)
{
    if (!native.context)
        return;
    SDL_GL_MakeCurrent(native.sdlWindow, nullptr);
    SDL_GL_DeleteContext(native.context);
    native.context = nullptr;
}

SwapSync syncSwapsToDisplay(NativeWindow&)
{
    // Neither the offscreen driver nor a display of unknown rate can sync.
    const bool offscreenDriver = SDL_strcmp(SDL_GetCurrentVideoDriver(), "offscreen") == 0;
    SDL_DisplayMode current;
    const bool unknownRate = SDL_GetCurrentDisplayMode(0, &current) != 0 || current.refresh_rate == 0;
    const bool synced = SDL_GL_SetSwapInterval(1) == 0 && !offscreenDriver && !unknownRate;
    return synced ? SwapSync::Synced : SwapSync::None;
}

void drawableSize(NativeWindow& native, int& width, int& height)
{
    SDL_GL_GetDrawableSize(native.sdlWindow, &width, &height);
}

void swapBuffers(NativeWindow& native) { SDL_GL_SwapWindow(native.sdlWindow); }

bool pollNativeEvent()
{
    SDL_Event event;
    if (!SDL_PollEvent(&event))
        return false;
    sdl::handle(event);
    return true;
}

bool waitNativeEvent()
{
    SDL_Event event;
    if (!SDL_WaitEvent(&event))
        return false;
    sdl::handle(event);
    return true;
}

void focusWindow(NativeWindow& native)
{
    SDL_RaiseWindow(native.sdlWindow);
    SDL_SetWindowInputFocus(native.sdlWindow);
}

void hideCursor() { SDL_ShowCursor(SDL_DISABLE); }

GlProc glProcAddress(const char* name) { return reinterpret_cast<GlProc>(SDL_GL_GetProcAddress(name)); }

} // namespace platform::port

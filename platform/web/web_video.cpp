// Display modes, the canvas as the show's window, its WebGL context and the
// page's events, in the browser.
//
// GL: a WebGL 1 context with no alpha (the page would show through blended
// pixels) and a depth buffer; the show draws into it through our
// fixed-function layer, which the core starts in it. WebGL 1 has no
// framebuffer blit, so the port hands out no entry points of its own and the
// core draws into the canvas's own buffer; the context keeps that buffer
// across presents (preserveDrawingBuffer), the copy semantics the show relies on.

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/core/window_core.h"
#include "platform/port.h"
#include "platform/web/web_page.h"

struct platform::NativeWindow {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    bool fullscreen = false;
};

EM_JS(void, web_screen_size, (int* width, int* height), {
    setValue(width, screen.width | 0, 'i32');
    setValue(height, screen.height | 0, 'i32');
});

EM_JS(int, web_extra_mode, (int* width, int* height), {
    var mode = Module.showPage ? Module.showPage.extraMode() : null;
    if (!mode)
        return 0;
    setValue(width, mode[0], 'i32');
    setValue(height, mode[1], 'i32');
    return 1;
});

EM_JS(void, web_show_canvas, (int width, int height, const char* title, int fullscreen),
      { if (Module.showPage) Module.showPage.showCanvas(width, height, UTF8ToString(title), !!fullscreen); });

EM_JS(void, web_leave_fullscreen, (), { if (Module.showPage) Module.showPage.leaveFullscreen(); });

EM_JS(void, web_hide_canvas, (), { if (Module.showPage) Module.showPage.hideCanvas(); });

EM_JS(void, web_no_webgl, (), { if (Module.showPage) Module.showPage.noWebGL(); });

EM_JS(int, web_next_event, (), { return Module.showPage ? Module.showPage.nextEvent() : -1; });

EM_JS(void, web_focus_canvas, (), { if (Module.canvas) Module.canvas.focus(); });

EM_JS(void, web_hide_cursor, (), { if (Module.canvas) Module.canvas.style.cursor = 'none'; });

namespace platform::web {

namespace {

constexpr const char* kCanvas = "#canvas";
// The browser does not say at what rate it shows frames.
constexpr int kUnknownRate = 0;
constexpr const char* kDeviceName = "Browser";

// The modes offered, all 32-bit; after them the screen's own size.
constexpr struct {
    int width, height;
} kModes[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}};

// The page's event codes (web/page.js): kind << 16 | key.
enum PageEvent { kPageKeyDown = 1, kPageKeyUp = 2, kPageClose = 3 };

bool translate(int code, Message& out)
{
    const int key = code & 0xFFFF;
    switch (code >> 16) {
    case kPageKeyDown:
        out = {MessageKind::KeyDown, key};
        return true;
    case kPageKeyUp:
        out = {MessageKind::KeyUp, key};
        return true;
    case kPageClose:
        out = {MessageKind::Close, 0};
        return true;
    default:
        return false;
    }
}

// The page's list: an extra mode from the page's "mode" parameter first (a
// size to render at, as the capturer's --size), then the fixed ones, then
// the screen's own size.
bool listedMode(int index, int& width, int& height)
{
    if (index < 0)
        return false;
    if (web_extra_mode(&width, &height)) {
        if (index == 0)
            return true;
        --index;
    }
    if (index < static_cast<int>(std::size(kModes))) {
        width = kModes[index].width;
        height = kModes[index].height;
        return true;
    }
    if (index == static_cast<int>(std::size(kModes))) {
        web_screen_size(&width, &height);
        return width > 0 && height > 0;
    }
    return false;
}

} // namespace

} // namespace platform::web

namespace platform::port {

bool displayMode(int index, DisplayMode& out)
{
    int width = 0, height = 0;
    if (index == -1)
        web_screen_size(&width, &height);
    else if (!web::listedMode(index, width, height))
        return false;
    out.width = width;
    out.height = height;
    out.bitsPerPixel = 32;
    out.refreshRate = web::kUnknownRate;
    out.deviceName = web::kDeviceName;
    return true;
}

// A listed size is always had: the canvas takes it, and fullscreen scales it.
bool switchDisplayMode(const DisplayMode& mode)
{
    int width = 0, height = 0;
    for (int i = 0; web::listedMode(i, width, height); ++i)
        if (width == mode.width && height == mode.height)
            return true;
    return false;
}

void restoreDisplayMode()
{
    const WindowObject* w = core::showWindow();
    if (w && w->native && w->native->fullscreen) {
        web_leave_fullscreen();
        w->native->fullscreen = false;
    }
}

// The page has no window classes.
bool registerWindowClass(const char*) { return true; }
void unregisterWindowClass(const char*) {}

bool createNativeWindow(WindowObject& window, const WindowRequest& request)
{
    web_show_canvas(request.width, request.height, request.title, request.popup);
    window.native = new NativeWindow{0, request.popup};
    if (!core::windowCreated(window)) {
        destroyNativeWindow(window.native);
        window.native = nullptr;
        return false;
    }
    return true;
}

// The tools that draw without a screen are not built for the browser.
NativeWindow* createHiddenWindow(int, int) { return nullptr; }

void destroyNativeWindow(NativeWindow* native)
{
    if (native->fullscreen)
        web_leave_fullscreen();
    web_hide_canvas();
    delete native;
}

GlContext createGlContext(NativeWindow& native, const PixelFormat& format)
{
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = format.alphaBits > 0;
    attributes.depth = format.depthBits > 0;
    attributes.stencil = false;
    attributes.antialias = false;
    attributes.premultipliedAlpha = false;
    attributes.preserveDrawingBuffer = true;
    attributes.majorVersion = 1;
    attributes.minorVersion = 0;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(web::kCanvas, &attributes);
    if (context <= 0) {
        std::fprintf(stderr, "GL context: this browser gives no WebGL (%d)\n", static_cast<int>(context));
        web_no_webgl();
        return nullptr;
    }
    if (emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
        emscripten_webgl_destroy_context(context);
        return nullptr;
    }
    native.context = context;
    return reinterpret_cast<GlContext>(static_cast<intptr_t>(context));
}

bool glContextIsCurrent(NativeWindow& native)
{
    return native.context > 0 && emscripten_webgl_get_current_context() == native.context;
}

void deleteGlContext(NativeWindow& native)
{
    if (native.context <= 0)
        return;
    if (emscripten_webgl_get_current_context() == native.context)
        emscripten_webgl_make_context_current(0);
    emscripten_webgl_destroy_context(native.context);
    native.context = 0;
}

// Presents wait for the browser's next animation frame, which follows the display.
SwapSync syncSwapsToDisplay(NativeWindow&) { return SwapSync::Synced; }

void drawableSize(NativeWindow&, int& width, int& height)
{
    emscripten_get_canvas_element_size(web::kCanvas, &width, &height);
}

// The browser shows the canvas once the program gives it its turn. On a
// fixed step nothing waits for the display: the next frame follows at once.
void swapBuffers(NativeWindow&)
{
    web::framePresented();
    if (web::fixedStepFps() > 0)
        web::waitForTasks();
    else
        web::waitForNextFrame();
}

bool pollNativeEvent()
{
    const int code = web_next_event();
    if (code < 0)
        return false;
    Message message;
    if (web::translate(code, message))
        core::postMessage(message);
    return true;
}

bool waitNativeEvent()
{
    while (!pollNativeEvent())
        web::waitForNextFrame();
    return true;
}

void focusWindow(NativeWindow&) { web_focus_canvas(); }

void hideCursor() { web_hide_cursor(); }

// Every entry point the show fetches is the layer's (the core asks it first);
// WebGL's own calls would bypass the layer's state.
GlProc glProcAddress(const char*) { return nullptr; }

} // namespace platform::port

// Display modes, native windows, their WGL context and messages, on Win32.

#include <windows.h>

#include <GL/gl.h>
#include <GL/wglext.h>

#include <cstdio>
#include <cstring>

#include "platform/core/window_core.h"
#include "platform/port.h"

struct platform::NativeWindow {
    WindowObject* window = nullptr; // the core's; nullptr for a hidden window
    HWND hwnd = nullptr;
    HDC dc = nullptr; // taken once the window exists, kept for its whole life
    HGLRC context = nullptr;
};

namespace platform::win32 {

namespace {

// wglGetProcAddress answers only for entry points beyond OpenGL 1.1, and some
// drivers give a small number instead of null when they do not have one; the
// 1.1 functions come from opengl32.dll itself.
GlProc wglProc(const char* name)
{
    PROC proc = wglGetProcAddress(name);
    const auto value = reinterpret_cast<intptr_t>(proc);
    if (value >= -1 && value <= 3) {
        static HMODULE opengl = LoadLibraryA("opengl32.dll");
        proc = opengl ? GetProcAddress(opengl, name) : nullptr;
    }
    return reinterpret_cast<GlProc>(proc);
}

// The refresh rate of the desktop mode; 0 when the system does not know
// (Windows says 0 or 1 for "the hardware's default").
int currentRefreshRate()
{
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode) || mode.dmDisplayFrequency <= 1)
        return 0;
    return static_cast<int>(mode.dmDisplayFrequency);
}

bool setPixelFormat(HDC dc, const PixelFormat& format)
{
    PIXELFORMATDESCRIPTOR request{};
    request.nSize = sizeof request;
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (format.doubleBuffer ? PFD_DOUBLEBUFFER : 0);
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = static_cast<BYTE>(format.colorBits);
    request.cAlphaBits = static_cast<BYTE>(format.alphaBits);
    request.cDepthBits = static_cast<BYTE>(format.depthBits);
    request.iLayerType = PFD_MAIN_PLANE;
    const int index = ChoosePixelFormat(dc, &request);
    return index != 0 && SetPixelFormat(dc, index, &request);
}

bool displaySwitched = false;

// Key presses for the show window become messages of its own; the rest
// goes to the system's handling (painting, the frame, the close box, which
// comes back as WM_CLOSE).
void take(const MSG& msg)
{
    const WindowObject* show = core::showWindow();
    if (show && show->native && msg.hwnd == show->native->hwnd &&
        (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP)) {
        const MessageKind kind = msg.message == WM_KEYDOWN ? MessageKind::KeyDown : MessageKind::KeyUp;
        core::postMessage(Message{kind, static_cast<int>(msg.wParam)});
        return;
    }
    if (msg.message == WM_QUIT) {
        core::postMessage(Message{MessageKind::Quit, 0});
        return;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

// The windowed show gets a client area of the size asked for.
void fitClientArea(HWND hwnd, int width, int height)
{
    RECT outer{}, client{};
    GetWindowRect(hwnd, &outer);
    GetClientRect(hwnd, &client);
    const int extraWidth = (outer.right - outer.left) - (client.right - client.left);
    const int extraHeight = (outer.bottom - outer.top) - (client.bottom - client.top);
    SetWindowPos(hwnd, nullptr, 0, 0, width + extraWidth, height + extraHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The show window's messages, while the core's window lives.
LRESULT handle(WindowObject& w, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        w.native->dc = GetDC(w.native->hwnd);
        return core::windowCreated(w) ? 0 : -1;
    case WM_CLOSE:
        // Queued for the show's own dispatch, as a key is; the window stays
        // until the show takes it down.
        core::postMessage(Message{MessageKind::Close, 0});
        return 0;
    case WM_SIZE:
        core::postMessage(Message{MessageKind::Size, 0});
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT) {
            SetCursor(nullptr);
            return TRUE;
        }
        break;
    case WM_DESTROY:
        // Taken down by the system rather than by destroyWindow.
        core::windowDestroyedBySystem(w);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(w.native->hwnd, message, wParam, lParam);
}

LRESULT CALLBACK systemWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* native = reinterpret_cast<NativeWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        native = static_cast<NativeWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        if (native) {
            native->hwnd = hwnd;
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(native));
        }
    }
    if (!native || !native->window || native->window->destroyed)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    return handle(*native->window, message, wParam, lParam);
}

// The hidden window class of offscreen contexts.
constexpr const char* kOffscreenClass = "ShowOffscreenGL";

bool registerOffscreenClass()
{
    static const bool registered = [] {
        WNDCLASSA windowClass{};
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kOffscreenClass;
        return RegisterClassA(&windowClass) != 0;
    }();
    return registered;
}

} // namespace

} // namespace platform::win32

namespace platform::port {

bool displayMode(int index, DisplayMode& out)
{
    if (index < -1)
        return false;
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    const DWORD number = index == -1 ? ENUM_CURRENT_SETTINGS : static_cast<DWORD>(index);
    if (!EnumDisplaySettingsA(nullptr, number, &mode))
        return false;
    out.width = static_cast<int>(mode.dmPelsWidth);
    out.height = static_cast<int>(mode.dmPelsHeight);
    out.bitsPerPixel = static_cast<int>(mode.dmBitsPerPel);
    out.refreshRate = mode.dmDisplayFrequency <= 1 ? 0 : static_cast<int>(mode.dmDisplayFrequency);
    const char* name = reinterpret_cast<const char*>(mode.dmDeviceName);
    out.deviceName.assign(name, strnlen(name, sizeof mode.dmDeviceName));
    return true;
}

bool switchDisplayMode(const DisplayMode& wanted)
{
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = static_cast<DWORD>(wanted.width);
    mode.dmPelsHeight = static_cast<DWORD>(wanted.height);
    mode.dmBitsPerPel = static_cast<DWORD>(wanted.bitsPerPixel);
    mode.dmDisplayFrequency = static_cast<DWORD>(wanted.refreshRate);
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL)
        return false;
    win32::displaySwitched = true;
    return true;
}

void restoreDisplayMode()
{
    if (!win32::displaySwitched)
        return;
    ChangeDisplaySettingsA(nullptr, 0);
    win32::displaySwitched = false;
}

bool registerWindowClass(const char* className)
{
    WNDCLASSA windowClass{};
    // Our own device context per window: it is taken once and kept, as GL wants.
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = win32::systemWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = className;
    return RegisterClassA(&windowClass) != 0;
}

void unregisterWindowClass(const char* className) { UnregisterClassA(className, GetModuleHandleA(nullptr)); }

bool createNativeWindow(WindowObject& window, const WindowRequest& request)
{
    auto* native = new NativeWindow;
    native->window = &window;
    window.native = native;
    // Sleep to the millisecond while presents are paced.
    timeBeginPeriod(1);

    // The window procedure's Create comes with WM_CREATE, inside CreateWindowEx.
    // When it destroys the window, WM_CREATE answers -1 and CreateWindowEx
    // takes the window down itself.
    const DWORD style = WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | (request.popup ? WS_POPUP : 0);
    const DWORD exStyle = request.popup ? WS_EX_TOOLWINDOW : 0;
    HWND hwnd = CreateWindowExA(exStyle, request.className, request.title, style, 0, 0, request.width,
                                request.height, nullptr, nullptr, GetModuleHandleA(nullptr), native);
    if (!hwnd) {
        if (!window.destroyed)
            std::fprintf(stderr, "window: CreateWindowEx failed (error %lu)\n", GetLastError());
        window.native = nullptr;
        delete native;
        return false;
    }
    if (!request.popup)
        win32::fitClientArea(hwnd, request.width, request.height);
    return true;
}

NativeWindow* createHiddenWindow(int width, int height)
{
    if (!win32::registerOffscreenClass())
        return nullptr;
    auto* native = new NativeWindow;
    // Never shown: the frames live in the framebuffer object.
    native->hwnd = CreateWindowExA(0, win32::kOffscreenClass, "offscreen", WS_POPUP, 0, 0, width, height, nullptr,
                                   nullptr, GetModuleHandleA(nullptr), nullptr);
    if (native->hwnd)
        native->dc = GetDC(native->hwnd);
    if (!native->dc) {
        std::fprintf(stderr, "offscreen window: error %lu\n", GetLastError());
        destroyNativeWindow(native);
        return nullptr;
    }
    return native;
}

void destroyNativeWindow(NativeWindow* native)
{
    if (native->hwnd) {
        SetWindowLongPtrA(native->hwnd, GWLP_USERDATA, 0);
        DestroyWindow(native->hwnd);
    }
    delete native;
}

GlContext createGlContext(NativeWindow& native, const PixelFormat& format)
{
    if (!native.dc)
        return nullptr;
    HGLRC context = win32::setPixelFormat(native.dc, format) ? wglCreateContext(native.dc) : nullptr;
    if (context && !wglMakeCurrent(native.dc, context)) {
        wglDeleteContext(context);
        context = nullptr;
    }
    if (!context) {
        std::fprintf(stderr, "GL context: no pixel format or context (error %lu)\n", GetLastError());
        return nullptr;
    }
    native.context = context;
    return context;
}

bool glContextIsCurrent(NativeWindow& native)
{
    return native.context && wglGetCurrentContext() == native.context;
}

void deleteGlContext(NativeWindow& native)
{
    if (!native.context)
        return;
    if (glContextIsCurrent(native))
        wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(native.context);
    native.context = nullptr;
}

SwapSync syncSwapsToDisplay(NativeWindow&)
{
    auto swapInterval = reinterpret_cast<PFNWGLSWAPINTERVALEXTPROC>(win32::wglProc("wglSwapIntervalEXT"));
    const bool synced = swapInterval && swapInterval(1);
    return synced && win32::currentRefreshRate() != 0 ? SwapSync::Claimed : SwapSync::None;
}

void drawableSize(NativeWindow& native, int& width, int& height)
{
    RECT client{};
    GetClientRect(native.hwnd, &client);
    width = client.right - client.left;
    height = client.bottom - client.top;
}

void swapBuffers(NativeWindow& native) { SwapBuffers(native.dc); }

bool pollNativeEvent()
{
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        return false;
    win32::take(msg);
    return true;
}

bool waitNativeEvent()
{
    MSG msg;
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == -1)
        return false;
    if (got == 0)
        core::postMessage(Message{MessageKind::Quit, 0});
    else
        win32::take(msg);
    return true;
}

void focusWindow(NativeWindow& native)
{
    SetForegroundWindow(native.hwnd);
    SetFocus(native.hwnd);
}

void hideCursor() { SetCursor(nullptr); }

GlProc glProcAddress(const char* name) { return win32::wglProc(name); }

} // namespace platform::port

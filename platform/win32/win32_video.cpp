// Display modes, the show window, its WGL context and presenting, on Win32.

#include <windows.h>

#include <GL/gl.h>
#include <GL/wglext.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>

#include "platform/gl_framebuffer.h"
#include "platform/offscreen_context.h"
#include "platform/win32/win32_backends.h"

struct platform::WindowObject {
    HWND hwnd = nullptr;
    HDC dc = nullptr; // taken once the window exists, kept for its whole life
    HGLRC context = nullptr;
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
    int refreshRate = 0;
    // Watching the first presents of a window whose driver claims to sync.
    int presentsSeen = 0;
    DWORD firstPresentMs = 0;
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

// A context on the device context, current on this thread; nullptr when the
// format or the context cannot be had.
HGLRC createCurrentContext(HDC dc, const PixelFormat& format)
{
    if (!setPixelFormat(dc, format))
        return nullptr;
    HGLRC context = wglCreateContext(dc);
    if (!context)
        return nullptr;
    if (!wglMakeCurrent(dc, context)) {
        wglDeleteContext(context);
        return nullptr;
    }
    return context;
}

void deleteContext(WindowObject& w)
{
    if (!w.context)
        return;
    if (wglGetCurrentContext() == w.context) {
        w.framebuffer.destroy();
        wglMakeCurrent(nullptr, nullptr);
    }
    wglDeleteContext(w.context);
    w.context = nullptr;
}

class Win32Display final : public Display {
public:
    bool mode(int index, DisplayMode& out) override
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

    bool switchMode(const DisplayMode& wanted) override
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
        switched_ = true;
        return true;
    }

    void restoreMode() override
    {
        if (!switched_)
            return;
        ChangeDisplaySettingsA(nullptr, 0);
        switched_ = false;
    }

private:
    bool switched_ = false;
};

Win32Display win32Display;

LRESULT CALLBACK systemWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

class Win32WindowSystem final : public WindowSystem {
public:
    bool registerClass(const char* className, WindowProc proc) override
    {
        if (classes.count(className))
            return false;
        WNDCLASSA windowClass{};
        // Our own device context per window: it is taken once and kept, as GL wants.
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = systemWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        windowClass.lpszClassName = className;
        if (!RegisterClassA(&windowClass))
            return false;
        classes.emplace(className, proc);
        return true;
    }

    void unregisterClass(const char* className) override
    {
        if (classes.erase(className))
            UnregisterClassA(className, GetModuleHandleA(nullptr));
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
        window = w;
        // Sleep to the millisecond while presents are paced.
        timeBeginPeriod(1);

        const DWORD style = WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | (request.popup ? WS_POPUP : 0);
        const DWORD exStyle = request.popup ? WS_EX_TOOLWINDOW : 0;
        pendingCreate = w;
        HWND hwnd = CreateWindowExA(exStyle, request.className, request.title, style, 0, 0, request.width,
                                    request.height, nullptr, nullptr, GetModuleHandleA(nullptr), w);
        pendingCreate = nullptr;
        if (!hwnd) {
            if (!w->destroyed)
                std::fprintf(stderr, "window: CreateWindowEx failed (error %lu)\n", GetLastError());
            if (window == w)
                window = nullptr;
            delete w;
            return nullptr;
        }
        if (!request.popup)
            fitClientArea(*w);
        return w;
    }

    void destroyWindow(WindowHandle w) override
    {
        if (!w || w->destroyed)
            return;
        w->destroyed = true;
        w->proc(w, Message{MessageKind::Destroy, 0});
        deleteContext(*w);
        if (window == w) {
            window = nullptr;
            messages.clear();
        }
        // While the window procedure handles Create, CreateWindowEx takes the
        // window down itself (the Create handler answers -1) and the object lives
        // on until createWindow has seen that.
        if (creating(w))
            return;
        HWND hwnd = w->hwnd;
        w->hwnd = nullptr;
        if (hwnd) {
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
            DestroyWindow(hwnd);
        }
        delete w;
    }

    GlContext createGlContext(WindowHandle w, const PixelFormat& format) override
    {
        if (!w || !w->dc)
            return nullptr;
        HGLRC context = createCurrentContext(w->dc, format);
        if (!context) {
            std::fprintf(stderr, "GL context: no pixel format or context (error %lu)\n", GetLastError());
            return nullptr;
        }
        w->context = context;
        if (!w->framebuffer.create(w->width, w->height, format, wglProc))
            std::fprintf(stderr, "GL: no framebuffer objects; frames are drawn to the back buffer\n");
        // Sync to the display where the driver can; pace presents ourselves otherwise.
        auto swapInterval = reinterpret_cast<PFNWGLSWAPINTERVALEXTPROC>(wglProc("wglSwapIntervalEXT"));
        const bool synced = swapInterval && swapInterval(1);
        w->pace = !synced || currentRefreshRate() == 0;
        return context;
    }

    void present(WindowHandle w) override
    {
        glFinish();
        if (w->framebuffer.exists()) {
            RECT client{};
            GetClientRect(w->hwnd, &client);
            w->framebuffer.copyToWindow(client.right - client.left, client.bottom - client.top);
            SwapBuffers(w->dc);
            w->framebuffer.rebind();
        } else {
            SwapBuffers(w->dc);
        }
        glFlush();
        if (!w->pace)
            checkSync(*w);
        if (w->pace)
            w->pacer.waitForNextFrame();
    }

    bool peekMessage() override
    {
        MSG msg;
        while (messages.empty() && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            take(msg);
        return !messages.empty();
    }

    bool getMessage(Message& message) override
    {
        while (messages.empty()) {
            MSG msg;
            const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
            if (got == -1)
                return false;
            if (got == 0)
                messages.push_back(Message{MessageKind::Quit, 0});
            else
                take(msg);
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

    // Our own queue entry rather than WM_QUIT: a WM_QUIT left in the thread's
    // queue would close the next message box at once.
    void postQuitMessage() override { messages.push_back(Message{MessageKind::Quit, 0}); }

    void setFocus(WindowHandle w) override
    {
        SetForegroundWindow(w->hwnd);
        SetFocus(w->hwnd);
    }

    void hideCursor() override { SetCursor(nullptr); }

    // At the end of the process, a window the show did not take down (its
    // failure paths end without teardown): the context is released and the
    // window removed without calling the window procedure.
    void releaseAtExit()
    {
        WindowObject* w = window;
        if (!w || w->destroyed)
            return;
        w->destroyed = true;
        deleteContext(*w);
        if (w->hwnd) {
            SetWindowLongPtrA(w->hwnd, GWLP_USERDATA, 0);
            DestroyWindow(w->hwnd);
            w->hwnd = nullptr;
        }
        window = nullptr;
        messages.clear();
    }

    // Called by the system's window procedure.
    LRESULT handle(WindowObject& w, UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        case WM_CREATE:
            w.dc = GetDC(w.hwnd);
            w.proc(&w, Message{MessageKind::Create, 0});
            return w.destroyed ? -1 : 0;
        case WM_CLOSE:
            // Queued for the show's own dispatch, as a key is; the window stays
            // until the show takes it down.
            messages.push_back(Message{MessageKind::Close, 0});
            return 0;
        case WM_SIZE:
            messages.push_back(Message{MessageKind::Size, 0});
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT) {
                SetCursor(nullptr);
                return TRUE;
            }
            break;
        case WM_DESTROY:
            // Taken down by the system rather than by destroyWindow.
            if (!w.destroyed) {
                w.destroyed = true;
                w.proc(&w, Message{MessageKind::Destroy, 0});
                deleteContext(w);
            }
            return 0;
        default:
            break;
        }
        return DefWindowProcA(w.hwnd, message, wParam, lParam);
    }

    WindowObject* pendingCreate = nullptr;

private:
    bool creating(WindowHandle w) const { return w == pendingCreate; }

    // Key presses for the show window become messages of its own; the rest
    // goes to the system's handling (painting, the frame, the close box, which
    // comes back as WM_CLOSE).
    void take(const MSG& msg)
    {
        if (window && msg.hwnd == window->hwnd && (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP)) {
            const MessageKind kind = msg.message == WM_KEYDOWN ? MessageKind::KeyDown : MessageKind::KeyUp;
            messages.push_back(Message{kind, static_cast<int>(msg.wParam)});
            return;
        }
        if (msg.message == WM_QUIT) {
            messages.push_back(Message{MessageKind::Quit, 0});
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }

    // The windowed show gets a client area of the size asked for.
    static void fitClientArea(WindowObject& w)
    {
        RECT outer{}, client{};
        GetWindowRect(w.hwnd, &outer);
        GetClientRect(w.hwnd, &client);
        const int extraWidth = (outer.right - outer.left) - (client.right - client.left);
        const int extraHeight = (outer.bottom - outer.top) - (client.bottom - client.top);
        SetWindowPos(w.hwnd, nullptr, 0, 0, w.width + extraWidth, w.height + extraHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // A driver can accept a swap interval and still not wait for the display
    // (a virtual display has none). When the first presents come much faster
    // than the refresh rate, pace them ourselves.
    static void checkSync(WindowObject& w)
    {
        constexpr int kWatched = 30;
        const DWORD now = GetTickCount();
        if (w.presentsSeen == 0)
            w.firstPresentMs = now;
        if (++w.presentsSeen != kWatched)
            return;
        const int hz = w.refreshRate > 0 ? w.refreshRate : 70;
        const DWORD expectedMs = static_cast<DWORD>((kWatched - 1) * 1000 / hz);
        if (now - w.firstPresentMs < expectedMs / 2)
            w.pace = true;
    }

    std::map<std::string, WindowProc> classes;
    WindowObject* window = nullptr;
    std::deque<Message> messages;
};

Win32WindowSystem win32WindowSystem;

LRESULT CALLBACK systemWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* w = reinterpret_cast<WindowObject*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        w = static_cast<WindowObject*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        if (w) {
            w->hwnd = hwnd;
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
        }
    }
    if (!w || w->destroyed)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    return win32WindowSystem.handle(*w, message, wParam, lParam);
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

Display& systemDisplay() { return win32Display; }
WindowSystem& systemWindowSystem() { return win32WindowSystem; }
void releaseWindowsAtExit() { win32WindowSystem.releaseAtExit(); }
GlProc systemGlProcAddress(const char* name) { return wglProc(name); }

} // namespace platform::win32

namespace platform {

struct OffscreenContextImpl {
    WindowObject window;
};

OffscreenContext::~OffscreenContext() { close(); }

bool OffscreenContext::open(int width, int height)
{
    close();
    if (width <= 0 || height <= 0 || !win32::registerOffscreenClass())
        return false;
    const PixelFormat format;
    auto* impl = new OffscreenContextImpl;
    WindowObject& w = impl->window;
    w.width = width;
    w.height = height;
    // Never shown: the frames live in the framebuffer object.
    w.hwnd = CreateWindowExA(0, win32::kOffscreenClass, "offscreen", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    if (w.hwnd)
        w.dc = GetDC(w.hwnd);
    if (w.dc)
        w.context = win32::createCurrentContext(w.dc, format);
    if (!w.context || !w.framebuffer.create(width, height, format, win32::wglProc)) {
        std::fprintf(stderr, "offscreen GL: no context or framebuffer (error %lu)\n", GetLastError());
        win32::deleteContext(w);
        if (w.hwnd)
            DestroyWindow(w.hwnd);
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
    win32::deleteContext(impl_->window);
    DestroyWindow(impl_->window.hwnd);
    delete impl_;
    impl_ = nullptr;
}

} // namespace platform

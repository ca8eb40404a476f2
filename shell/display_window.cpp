#include "shell/display_window.h"

#include "platform/display.h"
#include "platform/message_box.h"
#include "shell/driver_state.h"

namespace {

constexpr const char* kClassName = "OpenGLTutorial";
constexpr const char* kWindowedTitle = "Dirad ArezOZ uzezudod";
constexpr const char* kFullscreenTitle = "Visualizer";

// The same request in every display mode: 8-bit RGB, no destination alpha
// (the show never reads it, and it would make the window translucent under a
// compositor), 24-bit depth, double-buffered.
constexpr platform::PixelFormat kPixelFormat{24, 0, 24, true};

platform::WindowHandle displayWindow = nullptr;
// The window as a drawing surface, taken while it is created; the window
// handle itself only arrives once creation has returned.
platform::WindowHandle drawable = nullptr;
platform::GlContext glContext = nullptr;

} // namespace

bool createDisplayWindow(int width, int height, int refreshRate, int bitsPerPixel, bool fullscreen)
{
    platform::WindowSystem& windows = platform::windowSystem();
    if (!windows.registerClass(kClassName, windowProcedure)) {
        platform::messageBox("Kunne ikke registrere vinduesklassen", "Fejl", platform::MessageIcon::Error);
        return false;
    }
    if (fullscreen && !platform::display().switchMode({width, height, bitsPerPixel, refreshRate, {}}))
        return false;

    platform::WindowRequest request;
    request.className = kClassName;
    request.title = fullscreen ? kFullscreenTitle : kWindowedTitle;
    request.width = width;
    request.height = height;
    request.popup = fullscreen;
    request.refreshRate = refreshRate;
    displayWindow = windows.createWindow(request);
    if (!displayWindow)
        return false;

    windows.setFocus(displayWindow);
    windows.hideCursor();
    return true;
}

platform::GlContext createGlContext()
{
    return platform::windowSystem().createGlContext(drawable, kPixelFormat);
}

long windowProcedure(platform::WindowHandle window, const platform::Message& message)
{
    using platform::MessageKind;
    switch (message.kind) {
    case MessageKind::Create:
        drawable = window;
        glContext = createGlContext();
        if (!glContext) {
            platform::messageBox("Kunne ikke oprette en OpenGL Context.", "Fejl", platform::MessageIcon::Error);
            drawable = nullptr;
            platform::windowSystem().destroyWindow(window);
        }
        return 1;
    case MessageKind::Close:
        // Closing the window ends the show the way Escape does: the frame is
        // finished, then the driver tears everything down.
        driverState().quitRequested = true;
        return 1;
    case MessageKind::Destroy:
        platform::windowSystem().postQuitMessage();
        return 1;
    case MessageKind::Size:
        return 1;
    case MessageKind::KeyDown:
        if (message.key == platform::kKeyEscape)
            driverState().quitRequested = true;
        return 1;
    default:
        return 0;
    }
}

void presentFrame()
{
    if (!drawable || !displayWindow)
        return;
    platform::WindowSystem& windows = platform::windowSystem();
    windows.present(displayWindow);
    if (windows.peekMessage()) {
        platform::Message message;
        windows.getMessage(message);
        windows.dispatchMessage(message);
    }
}

void destroyDisplayWindow()
{
    platform::display().restoreMode();
    platform::WindowSystem& windows = platform::windowSystem();
    if (displayWindow)
        windows.destroyWindow(displayWindow);
    displayWindow = nullptr;
    drawable = nullptr;
    glContext = nullptr;
    windows.unregisterClass(kClassName);
}

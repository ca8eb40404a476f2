// An offscreen context: a never-shown native window of the port with a GL
// context, drawing into a framebuffer object.

#include "platform/offscreen_context.h"

#include <cstdio>

#include "platform/core/window_core.h"
#include "platform/port.h"

namespace platform {

// Holds the hidden native window and the framebuffer drawn into. impl_ points at one only after
// every step of open succeeded, which is why close uses native without a check.
struct OffscreenContextImpl {
    NativeWindow* native = nullptr;
    GlFramebuffer framebuffer;
};

OffscreenContext::~OffscreenContext() { close(); }

bool OffscreenContext::open(int width, int height)
{
    // Reopening first releases the earlier context and window, so a failed open leaves the object
    // closed.
    close();
    if (width <= 0 || height <= 0)
        return false;
    const PixelFormat format;
    auto* impl = new OffscreenContextImpl;
    impl->native = port::createHiddenWindow(width, height);
    if (!impl->native || !core::createGlContext(*impl->native, format) ||
        !impl->framebuffer.create(width, height, format, port::glProcAddress)) {
        std::fprintf(stderr, "offscreen GL: no context or framebuffer\n");
        // Without a native window there is no context to delete. With one, deleteGlContext frees
        // the framebuffer's objects only while its context is current.
        if (impl->native) {
            core::deleteGlContext(*impl->native, impl->framebuffer);
            port::destroyNativeWindow(impl->native);
        }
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
    core::deleteGlContext(*impl_->native, impl_->framebuffer);
    port::destroyNativeWindow(impl_->native);
    delete impl_;
    impl_ = nullptr;
}

} // namespace platform

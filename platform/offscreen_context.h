#pragma once
// A GL context that draws into a framebuffer of a given size without showing
// anything: for tools (inspect, capture) and GL tests. With no display at all
// it falls back to the offscreen video driver. Reading back with glReadPixels
// reads the framebuffer.

namespace platform {

struct OffscreenContextImpl;

class OffscreenContext {
public:
    OffscreenContext() = default;
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    // Creates the context, current on this thread, with a framebuffer of
    // width x height pixels (RGB 8 bits each, 24-bit depth), viewport set to all
    // of it. False when no GL context can be had; the reason goes to stderr.
    bool open(int width, int height);
    void close();
    bool isOpen() const { return impl_ != nullptr; }

private:
    OffscreenContextImpl* impl_ = nullptr;
};

} // namespace platform

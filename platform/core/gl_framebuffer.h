#pragma once
// The offscreen framebuffer a window's frames are drawn into, shared by the
// window systems: the frame just shown stays in it for the next frame to draw
// over (copy semantics on present), whatever the system does with its own
// back buffer after a swap.

#include <cstdint>

#include "platform/gl_procs.h"
#include "platform/window.h"

namespace platform {

class GlFramebuffer {
public:
    // Builds a framebuffer of width x height for the current context, with the
    // format's colour and depth, cleared to black, and leaves it bound for
    // drawing and reading with the viewport on all of it. False when the driver
    // has no framebuffer objects or refuses the size; nothing is left bound then.
    bool create(int width, int height, const PixelFormat& format, GlProcLookup lookup);

    // Copies the frame to the window's own back buffer (of drawableWidth x
    // drawableHeight pixels, scaled when the sizes differ) and binds the default
    // framebuffer for drawing, so the caller can swap. The scissor test is
    // lifted for the copy and put back as it was.
    void copyToWindow(int drawableWidth, int drawableHeight);
    // Binds the framebuffer again after the swap.
    void rebind();

    // Deletes the GL objects; the context must be current. Harmless when none.
    void destroy();

    bool exists() const { return framebuffer_ != 0; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    unsigned framebuffer_ = 0;
    unsigned colorBuffer_ = 0;
    unsigned depthBuffer_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool scissorWasOn_ = false;
};

// Paces presents to a refresh rate where the system cannot sync to the display.
class FramePacer {
public:
    // hz <= 0 paces at 70 Hz.
    void setRate(int hz);
    // Sleeps until the next refresh is due. The first frame, or one far behind
    // (loading, a stall), starts the count again.
    void waitForNextFrame();

private:
    uint64_t periodMicros_ = 1000000 / 70;
    uint64_t nextPresent_ = 0;
};

} // namespace platform

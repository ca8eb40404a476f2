/*
 * Draws a window's frames into a framebuffer object with colour and depth renderbuffers, copies
 * each frame to the window with a blit, and paces presents on a steady clock. The GL 3.0 entry
 * points go into one shared table that each create() call fills, so create() must succeed before
 * the other GlFramebuffer calls use it. Per frame the order is drawing, copyToWindow(), the
 * system's swap, then rebind(). copyToWindow() records the scissor state that rebind() restores,
 * so the two are called in pairs.
 */
#include "platform/core/gl_framebuffer.h"

#ifdef _WIN32
#include <windows.h>
#endif
#define GL_GLEXT_PROTOTYPES 0
#include <GL/gl.h>
#include <GL/glext.h>

#include <chrono>
#include <thread>

namespace platform {

namespace {

// Framebuffer-object entry points (GL 3.0), fetched once a context exists.
struct FramebufferProcs {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;

    bool load(GlProcLookup lookup)
    {
        fetchGlProc(genFramebuffers, "glGenFramebuffers", lookup);
        fetchGlProc(deleteFramebuffers, "glDeleteFramebuffers", lookup);
        fetchGlProc(bindFramebuffer, "glBindFramebuffer", lookup);
        fetchGlProc(genRenderbuffers, "glGenRenderbuffers", lookup);
        fetchGlProc(deleteRenderbuffers, "glDeleteRenderbuffers", lookup);
        fetchGlProc(bindRenderbuffer, "glBindRenderbuffer", lookup);
        fetchGlProc(renderbufferStorage, "glRenderbufferStorage", lookup);
        fetchGlProc(framebufferRenderbuffer, "glFramebufferRenderbuffer", lookup);
        fetchGlProc(checkFramebufferStatus, "glCheckFramebufferStatus", lookup);
        fetchGlProc(blitFramebuffer, "glBlitFramebuffer", lookup);
        // True only when all ten entry points were found; a driver lacking any one of them makes
        // create() fail before anything is generated.
        return genFramebuffers && deleteFramebuffers && bindFramebuffer && genRenderbuffers && deleteRenderbuffers &&
               bindRenderbuffer && renderbufferStorage && framebufferRenderbuffer && checkFramebufferStatus &&
               blitFramebuffer;
    }
};

// One process, one GL driver: the entry points are the same for every context.
FramebufferProcs fb;

} // namespace

bool GlFramebuffer::create(int width, int height, const PixelFormat& format, GlProcLookup lookup)
{
    if (!fb.load(lookup))
        return false;
    width_ = width;
    height_ = height;
    fb.genRenderbuffers(1, &colorBuffer_);
    fb.bindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
    // Any alpha bits in the format give RGBA8 colour, otherwise RGB8; more than 16 depth bits give
    // a 24-bit depth buffer, otherwise 16-bit.
    fb.renderbufferStorage(GL_RENDERBUFFER, format.alphaBits > 0 ? GL_RGBA8 : GL_RGB8, width, height);
    fb.genRenderbuffers(1, &depthBuffer_);
    fb.bindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
    fb.renderbufferStorage(GL_RENDERBUFFER, format.depthBits > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16, width,
                           height);
    fb.bindRenderbuffer(GL_RENDERBUFFER, 0);
    fb.genFramebuffers(1, &framebuffer_);
    fb.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    fb.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_);
    fb.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
    // On an incomplete framebuffer the default one is bound again and every object made so far is
    // deleted, so exists() is false afterwards.
    if (fb.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        fb.bindFramebuffer(GL_FRAMEBUFFER, 0);
        destroy();
        return false;
    }
    // A new framebuffer's contents are undefined; the show starts from black.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The viewport is set to the new size, and the framebuffer stays bound, so the show's first
    // drawing lands in it.
    glViewport(0, 0, width, height);
    return true;
}

void GlFramebuffer::copyToWindow(int drawableWidth, int drawableHeight)
{
    // A blit is clipped by the scissor test; the show's scissor state is kept.
    scissorWasOn_ = glIsEnabled(GL_SCISSOR_TEST);
    if (scissorWasOn_)
        glDisable(GL_SCISSOR_TEST);
    fb.bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    fb.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Equal sizes copy pixel for pixel with GL_NEAREST; a drawable of another size is scaled with
    // GL_LINEAR filtering.
    const bool sameSize = drawableWidth == width_ && drawableHeight == height_;
    fb.blitFramebuffer(0, 0, width_, height_, 0, 0, drawableWidth, drawableHeight, GL_COLOR_BUFFER_BIT,
                       sameSize ? GL_NEAREST : GL_LINEAR);
}

void GlFramebuffer::rebind()
{
    // Binding GL_FRAMEBUFFER sets both the draw and the read target, undoing the split
    // copyToWindow() made.
    fb.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (scissorWasOn_)
        glEnable(GL_SCISSOR_TEST);
}

void GlFramebuffer::destroy()
{
    if (framebuffer_)
        fb.deleteFramebuffers(1, &framebuffer_);
    if (colorBuffer_)
        fb.deleteRenderbuffers(1, &colorBuffer_);
    if (depthBuffer_)
        fb.deleteRenderbuffers(1, &depthBuffer_);
    // Zeroed names make a second destroy() do nothing and make exists() report false.
    framebuffer_ = colorBuffer_ = depthBuffer_ = 0;
}

void FramePacer::setRate(int hz)
{
    // The period is an integer quotient: 70 Hz, also used for hz <= 0, gives 14285 microseconds,
    // and 60 Hz gives 16666.
    periodMicros_ = 1000000 / static_cast<uint64_t>(hz > 0 ? hz : 70);
    nextPresent_ = 0;
}

void FramePacer::waitForNextFrame()
{
    using Clock = std::chrono::steady_clock;
    const uint64_t now =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
    // The first frame, or one more than a whole period past its deadline, sets the next deadline
    // one period from now and returns without waiting.
    if (nextPresent_ == 0 || now > nextPresent_ + periodMicros_) {
        nextPresent_ = now + periodMicros_;
        return;
    }
    if (now < nextPresent_) {
        // Sleep the whole milliseconds, then wait out the rest.
        const uint64_t wait = nextPresent_ - now;
        // With 2500 microseconds left, 2 ms are slept and the remaining 500 or so microseconds are
        // spun out in the loop below.
        if (wait >= 1000)
            std::this_thread::sleep_for(std::chrono::milliseconds(wait / 1000));
        while (static_cast<uint64_t>(
                   std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count()) <
               nextPresent_) {
        }
    }
    // The deadline advances from the previous deadline, not from now, so a frame up to one period
    // late gets no wait and the schedule does not drift.
    nextPresent_ += periodMicros_;
}

} // namespace platform

#pragma once
// A GL context with no display at all: Mesa's EGL surfaceless platform, one
// context per target, drawing into a framebuffer object of its own (RGBA8
// colour and 24-bit depth, as the show's window has) that is read back with
// glReadPixels. Desktop GL (a compatibility profile, so GL 1.1's fixed function
// is Mesa's own) and OpenGL ES 2 contexts live side by side in one process;
// only one is current at a time.
//
// The framebuffer calls go through eglGetProcAddress, not through <GL/gl.h>,
// so they reach the driver whatever API the context speaks.

#include <EGL/egl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace glcompare {

enum class ContextApi { DesktopGl, Gles2 };

// What a GL layer over the context wants told: created runs right after the
// new context is first made current (false fails the open), destroying while
// it is still current, just before it is deleted.
struct ContextHooks {
    std::function<bool()> created;
    std::function<void()> destroying;
};

class SurfacelessTarget {
public:
    SurfacelessTarget() = default;
    SurfacelessTarget(const SurfacelessTarget&) = delete;
    SurfacelessTarget& operator=(const SurfacelessTarget&) = delete;
    ~SurfacelessTarget() { close(); }

    // Creates the context, makes it current, runs hooks.created, then binds a width x height framebuffer object cleared to black. False with
    // error() saying which step failed and the EGL or GL error.
    bool open(ContextApi api, int width, int height, ContextHooks hooks = {});
    // Makes this target's context current again (another target may have been
    // current in between).
    bool makeCurrent();
    // Deletes the framebuffer and the context; the display stays for the next target.
    void close();

    // The frame as RGB, rows top first (the order PNG files use).
    std::vector<uint8_t> readRgb() const;
    // "4.5 (Compatibility Profile) Mesa ..." and the like, for messages.
    std::string version() const;
    const std::string& error() const { return error_; }

private:
    bool fail(const std::string& what);

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    ContextHooks hooks_;
    unsigned framebuffer_ = 0;
    unsigned colorBuffer_ = 0;
    unsigned depthBuffer_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::string error_;
};

// eglGetProcAddress as a plain lookup for the cases' extension entry points.
using Proc = void (*)();
Proc eglProcAddress(const char* name);

} // namespace glcompare

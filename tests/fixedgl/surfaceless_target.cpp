/*
 * Owns one EGL surfaceless context and the framebuffer object it draws into. open takes the
 * process-wide display, creates and makes current a desktop GL or ES 2 context, runs the layer's
 * created hook, then builds and clears an RGBA8 plus depth-24 framebuffer. The framebuffer entry
 * points come from eglGetProcAddress once per process, on the first open that reaches them. Any
 * failure goes through fail, which records the message and tears down with close. close runs the
 * destroying hook while the context is still current, so a layer can free its objects first.
 */
#include "tests/fixedgl/surfaceless_target.h"

#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdio>
#include <utility>

namespace glcompare {

namespace {

// Not in <GLES2/gl2.h>; the same value in desktop GL and in ES 3.
constexpr GLenum kRgba8 = 0x8058;
constexpr GLenum kDepth24 = 0x81A6;

// Reads and clears EGL's error, so call it right after the failing EGL call.
std::string eglErrorText()
{
    char text[32];
    std::snprintf(text, sizeof text, "EGL error 0x%04X", static_cast<unsigned>(eglGetError()));
    return text;
}

// The process's one surfaceless display, initialised on first use.
EGLDisplay surfacelessDisplay(std::string& error)
{
    // Only a successful initialisation is cached: after a failure the next call tries again from
    // the start, and error is written only on failure.
    static EGLDisplay display = EGL_NO_DISPLAY;
    if (display != EGL_NO_DISPLAY)
        return display;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        error = "eglGetPlatformDisplayEXT is missing (EGL_EXT_platform_base)";
        return EGL_NO_DISPLAY;
    }
    EGLDisplay candidate = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (candidate == EGL_NO_DISPLAY) {
        error = "no surfaceless EGL display: " + eglErrorText();
        return EGL_NO_DISPLAY;
    }
    if (!eglInitialize(candidate, nullptr, nullptr)) {
        error = "eglInitialize on the surfaceless display: " + eglErrorText();
        return EGL_NO_DISPLAY;
    }
    display = candidate;
    return display;
}

// The GL entry points the target itself needs, from the current context's driver.
struct TargetProcs {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;
    PFNGLREADPIXELSPROC readPixels;
    PFNGLGETSTRINGPROC getString;
    PFNGLGETERRORPROC getError;
    PFNGLVIEWPORTPROC viewport;
    PFNGLCLEARCOLORPROC clearColor;
    PFNGLCLEARPROC clear;
    const char* missing = nullptr;

    // Keeps the first name that did not resolve; later lookups still run, but the message names
    // that first gap.
    template <typename F> void fetch(F& slot, const char* name)
    {
        slot = reinterpret_cast<F>(eglGetProcAddress(name));
        if (!slot && !missing)
            missing = name;
    }

    TargetProcs()
    {
        fetch(genFramebuffers, "glGenFramebuffers");
        fetch(deleteFramebuffers, "glDeleteFramebuffers");
        fetch(bindFramebuffer, "glBindFramebuffer");
        fetch(genRenderbuffers, "glGenRenderbuffers");
        fetch(deleteRenderbuffers, "glDeleteRenderbuffers");
        fetch(bindRenderbuffer, "glBindRenderbuffer");
        fetch(renderbufferStorage, "glRenderbufferStorage");
        fetch(framebufferRenderbuffer, "glFramebufferRenderbuffer");
        fetch(checkFramebufferStatus, "glCheckFramebufferStatus");
        fetch(readPixels, "glReadPixels");
        fetch(getString, "glGetString");
        fetch(getError, "glGetError");
        fetch(viewport, "glViewport");
        fetch(clearColor, "glClearColor");
        fetch(clear, "glClear");
    }
};

const TargetProcs& procs()
{
    // Built on the first call, which open makes only after a context is current, so the lookups
    // see a live driver.
    static const TargetProcs fetched;
    return fetched;
}

} // namespace

Proc eglProcAddress(const char* name) { return eglGetProcAddress(name); }

bool SurfacelessTarget::fail(const std::string& what)
{
    // close leaves error_ alone, so the message outlives the teardown for error() to report.
    error_ = what;
    close();
    return false;
}

bool SurfacelessTarget::open(ContextApi api, int width, int height, ContextHooks hooks)
{
    // Reopening a target releases its old context and framebuffer first.
    close();
    error_.clear();
    display_ = surfacelessDisplay(error_);
    if (display_ == EGL_NO_DISPLAY)
        return false;

    const bool desktop = api == ContextApi::DesktopGl;
    if (!eglBindAPI(desktop ? EGL_OPENGL_API : EGL_OPENGL_ES_API))
        return fail(std::string("eglBindAPI(") + (desktop ? "EGL_OPENGL_API" : "EGL_OPENGL_ES_API") +
                    "): " + eglErrorText());
    const EGLint es2[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    // Without a config: the surfaceless platform needs EGL_KHR_no_config_context.
    context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, desktop ? nullptr : es2);
    if (context_ == EGL_NO_CONTEXT)
        return fail(std::string("eglCreateContext for ") + (desktop ? "desktop GL" : "OpenGL ES 2") + ": " +
                    eglErrorText());
    // makeCurrent has already written error_; fail keeps that text.
    if (!makeCurrent())
        return fail(error_);
    if (hooks.created && !hooks.created()) {
        // close calls destroying whenever it is set, so it is cleared here to keep a half-started
        // layer from being torn down.
        hooks.destroying = {}; // it did not start, so it is not told of the end
        hooks_ = std::move(hooks);
        return fail("the GL layer's start-up on the new context failed");
    }
    hooks_ = std::move(hooks);

    const TargetProcs& gl = procs();
    // Checked after the hook so a driver gap is still reported through fail, and close then calls
    // destroying, because created succeeded.
    if (gl.missing)
        return fail(std::string("the driver has no ") + gl.missing);
    width_ = width;
    height_ = height;
    gl.genFramebuffers(1, &framebuffer_);
    gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl.genRenderbuffers(1, &colorBuffer_);
    gl.bindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
    gl.renderbufferStorage(GL_RENDERBUFFER, kRgba8, width, height);
    gl.genRenderbuffers(1, &depthBuffer_);
    gl.bindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
    gl.renderbufferStorage(GL_RENDERBUFFER, kDepth24, width, height);
    // Unbinding the renderbuffer leaves only the framebuffer bound, which is the state the cases
    // start from.
    gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
    const GLenum status = gl.checkFramebufferStatus(GL_FRAMEBUFFER);
    // status is printed in hex, as the GL headers write it, so it can be looked up.
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        char text[96];
        std::snprintf(text, sizeof text, "the %d x %d framebuffer is incomplete (status 0x%04X)", width, height,
                      static_cast<unsigned>(status));
        return fail(text);
    }
    // A context without a surface starts with a 0 x 0 viewport.
    gl.viewport(0, 0, width, height);
    gl.clearColor(0, 0, 0, 0);
    // Black, alpha 0 and depth cleared to its default of 1.0 give every case the same starting
    // frame.
    gl.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // glGetError covers every setup call above, so one check catches a failure in any of them.
    if (const GLenum glError = gl.getError(); glError != GL_NO_ERROR) {
        char text[64];
        std::snprintf(text, sizeof text, "setting up the framebuffer: GL error 0x%04X", static_cast<unsigned>(glError));
        return fail(text);
    }
    return true;
}

bool SurfacelessTarget::makeCurrent()
{
    if (context_ == EGL_NO_CONTEXT) {
        error_ = "no context to make current";
        return false;
    }
    // Both surfaces are EGL_NO_SURFACE, which is the only way to bind a surfaceless context.
    if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
        error_ = "eglMakeCurrent without a surface: " + eglErrorText();
        return false;
    }
    return true;
}

void SurfacelessTarget::close()
{
    if (context_ == EGL_NO_CONTEXT)
        return;
    // If the context cannot be made current, the hook and the GL deletes are skipped, but the
    // context is still destroyed.
    if (eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
        if (hooks_.destroying)
            hooks_.destroying();
        const TargetProcs& gl = procs();
        // framebuffer_ is zero when open failed before glGenFramebuffers, so there is nothing to
        // delete.
        if (framebuffer_ && !gl.missing) {
            gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
            gl.deleteFramebuffers(1, &framebuffer_);
            gl.deleteRenderbuffers(1, &colorBuffer_);
            gl.deleteRenderbuffers(1, &depthBuffer_);
        }
        // Releases the context so that it is not current while eglDestroyContext runs.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(display_, context_);
    context_ = EGL_NO_CONTEXT;
    hooks_ = {};
    // With context_ reset, a second close, such as the destructor's after an explicit one, returns
    // at once.
    framebuffer_ = colorBuffer_ = depthBuffer_ = 0;
}

std::vector<uint8_t> SurfacelessTarget::readRgb() const
{
    const TargetProcs& gl = procs();
    // The pixels are read as RGBA with unsigned bytes, the format and type that every ES 2
    // implementation must accept. Rows of width * 4 bytes also meet the default pack alignment of
    // 4.
    std::vector<uint8_t> rgba(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
    // The framebuffer is bound again because a case may have bound another.
    gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl.readPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // The show's window has no destination alpha: compare and save RGB only.
    std::vector<uint8_t> rgb(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 3);
    for (int y = 0; y < height_; ++y) {
        // GL gives the bottom row first, so output row y comes from GL row height - 1 - y. At 240
        // rows, output row 0 is GL row 239.
        const uint8_t* from = &rgba[static_cast<size_t>(height_ - 1 - y) * static_cast<size_t>(width_) * 4];
        uint8_t* to = &rgb[static_cast<size_t>(y) * static_cast<size_t>(width_) * 3];
        for (int x = 0; x < width_; ++x)
            for (int c = 0; c < 3; ++c)
                to[x * 3 + c] = from[x * 4 + c];
    }
    return rgb;
}

std::string SurfacelessTarget::version() const
{
    // glGetString returns null when it fails, so the fallback text keeps messages readable.
    const char* text = reinterpret_cast<const char*>(procs().getString(GL_VERSION));
    return text ? text : "(no GL_VERSION)";
}

} // namespace glcompare

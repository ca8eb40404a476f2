// The clock, message boxes, and the start and end of the browser port.

#include <emscripten.h>

#include <cstdio>

#include "platform/port.h"
#include "platform/web/web_page.h"

// The page script (web/page.js) is Module.showPage; these are its entry points.

EM_JS(int, web_fixed_step_fps, (), { return Module.showPage ? Module.showPage.fixedStepFps() : 0; });

EM_JS(void, web_frame_presented, (double clockMs, int showFrame),
      { if (Module.showPage) Module.showPage.framePresented(clockMs, !!showFrame); });

EM_JS(void, web_program_ended, (), { if (Module.showPage) Module.showPage.programEnded(); });

EM_ASYNC_JS(void, web_wait_for_frame, (), { await new Promise(function(resume) { requestAnimationFrame(function() { resume(); }); }); });

EM_ASYNC_JS(void, web_wait_for_tasks, (), { await new Promise(function(resume) { setTimeout(resume, 0); }); });

EM_ASYNC_JS(void, web_message_box, (const char* text, const char* caption), {
    if (Module.showPage)
        await Module.showPage.messageBox(UTF8ToString(caption), UTF8ToString(text));
});

namespace platform::web {

namespace {

// The fixed-step clock: frames counts the presents of frames that read the
// clock. The show's loop reads it once a frame; the loading screen's presents
// do not read it, so the show's frame k is drawn at k * 1000 / fps ms, the
// time the capturer gives its frame k.
struct FixedClock {
    int fps = -1; // -1: not asked yet
    uint64_t frames = 0;
    bool read = false;

    uint32_t now() const { return static_cast<uint32_t>(frames * 1000 / static_cast<uint64_t>(fps)); }
} fixedClock;

} // namespace

int fixedStepFps()
{
    if (fixedClock.fps < 0) {
        const int fps = web_fixed_step_fps();
        fixedClock.fps = fps >= 1 && fps <= 1000 ? fps : 0;
    }
    return fixedClock.fps;
}

void framePresented()
{
    if (fixedStepFps() > 0) {
        web_frame_presented(fixedClock.now(), fixedClock.read);
        if (fixedClock.read)
            ++fixedClock.frames;
        fixedClock.read = false;
    } else {
        web_frame_presented(port::tickCount(), 1);
    }
}

void waitForNextFrame() { web_wait_for_frame(); }

void waitForTasks() { web_wait_for_tasks(); }

} // namespace platform::web

namespace platform::port {

// The page is the system: it is there from the start.
bool systemStarted() { return true; }

// The program's last step (main's own shutdown): the page says the show has
// ended. Its main returns into nothing once it has waited for the browser,
// so the page hears of the end here rather than from the runtime.
void closeSystem() { web_program_ended(); }

uint32_t tickCount()
{
    if (web::fixedStepFps() > 0) {
        web::fixedClock.read = true;
        return web::fixedClock.now();
    }
    // performance.now(): milliseconds since the page loaded, as a double;
    // the unsigned 32-bit count wraps as the other ports' clocks do.
    return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now()));
}

void showMessageBox(const char* text, const char* caption, MessageIcon, OwnerHandle)
{
    // Also on the console: logs keep what the viewer saw.
    std::fprintf(stderr, "%s: %s\n", caption, text);
    web_message_box(text, caption);
}

} // namespace platform::port

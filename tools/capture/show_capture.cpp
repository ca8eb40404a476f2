/*
 * Renders the show offscreen, one frame at a time, on a fixed time step. open makes the GL context
 * and runs the show's start-up on it, and run then renders frames 0 to captureFrameCount in order.
 * While run calls back after each frame, readFrame can take that frame's pixels. close, which the
 * destructor also calls, frees the effects, the loading texture and then the context. The context
 * and the loaded show live together in Resources, which open allocates and close deletes.
 */
#include "tools/capture/show_capture.h"

#include <GL/gl.h>

#include <chrono>

#include "platform/offscreen_context.h"

namespace {

// Stands in for presenting: nothing is shown, but the frame is finished as a
// present would finish it.
void finishFrame()
{
    // glFinish blocks until the GPU has done all queued work, so the time measured afterwards
    // includes the rendering itself.
    glFinish();
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

struct ShowCapture::Resources {
    platform::OffscreenContext context;
    LoadedShow show;
};

uint32_t captureFrameTime(uint64_t index, int fps)
{
    // The result is rounded down: at 60 fps, frame 1 is at 16 ms and frame 3 at 50 ms.
    return static_cast<uint32_t>(index * 1000 / static_cast<uint64_t>(fps));
}

uint64_t captureFrameCount(const CaptureSettings& settings)
{
    // As the driver's loop: a pass runs while the previous pass's t is below
    // the show's length, so the last frame is the first at or past it.
    uint64_t count = 0;
    // For example, with toMs 100 at 60 fps the times are 0, 16, 33, 50, 66 and 83, and frame 6
    // lands at 100 and stops the loop, giving 6 frames.
    uint32_t previous = 0;
    while (previous < kShowLengthMs) {
        const uint32_t t = captureFrameTime(count, settings.fps);
        if (t >= settings.toMs)
            break;
        ++count;
        previous = t;
    }
    return count;
}

bool ShowCapture::open(const CaptureSettings& settings, EffectFactory createEffects)
{
    // Reopening first frees whatever an earlier open left.
    close();
    settings_ = settings;
    // Resources stays allocated even when a step below fails, and close frees it later.
    resources_ = new Resources;
    if (!resources_->context.open(settings.width, settings.height)) {
        error_ = "no GL context could be had";
        return false;
    }
    // The show's own start-up, with the offscreen context for the window and
    // a finished frame for each present.
    int failed = -1;
    switch (startShow(resources_->show, createEffects, settings.width, settings.height, finishFrame, failed)) {
    case StartupResult::Ready:
        return true;
    case StartupResult::NoGlExtensions:
        error_ = "the GL driver lacks the multitexture entry points";
        return false;
    case StartupResult::EffectFailed:
        error_ = "effect " + std::to_string(failed) + " failed to load (a mesh object missing from megadata.rar?)";
        return false;
    }
    return false;
}

void ShowCapture::run(const std::function<bool(const CapturedFrame&)>& onFrame)
{
    if (!resources_)
        return;
    const uint64_t count = captureFrameCount(settings_);
    uint32_t previous = 0;
    for (uint64_t k = 0; k < count; ++k) {
        const uint32_t t = captureFrameTime(k, settings_.fps);
        // dt is measured against the previous frame's show time, starting from 0, so frame 0 has
        // dt 0.
        const uint32_t dt = t - previous;
        previous = t;
        const auto start = std::chrono::steady_clock::now();
        renderShowFrame(resources_->show.effects, t, dt);
        // The timer stops only after glFinish, so renderMs counts GPU work as well as submission.
        glFinish();
        const CapturedFrame frame{static_cast<uint32_t>(k), t, dt, millisecondsSince(start)};
        if (!onFrame(frame))
            break;
    }
}

std::vector<uint8_t> ShowCapture::readFrame() const
{
    const int w = settings_.width, h = settings_.height;
    const size_t row = static_cast<size_t>(w) * 3;
    std::vector<uint8_t> bottomUp(row * static_cast<size_t>(h));
    // Rows are packed to 1 byte, so a 641-pixel row takes 1923 bytes rather than being padded to
    // 1924.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> topDown(bottomUp.size());
    for (int y = 0; y < h; ++y)
        std::copy_n(bottomUp.data() + row * static_cast<size_t>(h - 1 - y), row, topDown.data() + row * static_cast<size_t>(y));
    return topDown;
}

double ShowCapture::timeReferenceQuad()
{
    const auto start = std::chrono::steady_clock::now();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Needs a successful open, because it uses the loaded show's loadingTexture.
    resources_->show.loaderTexture->drawScreenQuad(settings_.width, settings_.height, 0);
    glFinish();
    return millisecondsSince(start);
}

void ShowCapture::close()
{
    if (resources_) {
        // The effects and the texture are released before the context is closed, because their GL
        // objects belong to that context.
        destroyEffects(resources_->show.effects);
        resources_->show.loaderTexture.reset();
        resources_->context.close();
        delete resources_;
        resources_ = nullptr;
    }
}

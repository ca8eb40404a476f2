// The capturer's fixed step and its frames, on real Mesa, with an empty effect
// list: what the driver alone puts on screen.

#include <gtest/gtest.h>

#include "tools/capture/show_capture.h"

namespace {

EffectList noEffects()
{
    return {};
}

TEST(CaptureStep, FrameTimesFollowTheShowsLoop)
{
    struct Case {
        int fps;
        uint32_t toMs;
        uint64_t frames;
        uint32_t lastT;
    };
    // The last frame is the first at or past 172000 ms, as in the show; --to
    // ends before its show time.
    const Case cases[] = {
        {60, ~0u, 10321, 172000},
        {30, ~0u, 5161, 172000},
        {7, ~0u, 1205, 172000},
        {7, 172000, 1204, 171857},
        {60, 20000, 1200, 19983},
        {60, 1, 1, 0},
    };
    for (const Case& c : cases) {
        CaptureSettings s;
        s.fps = c.fps;
        s.toMs = c.toMs;
        const uint64_t frames = captureFrameCount(s);
        EXPECT_EQ(frames, c.frames) << c.fps << " fps to " << c.toMs;
        EXPECT_EQ(captureFrameTime(frames - 1, c.fps), c.lastT) << c.fps << " fps to " << c.toMs;
    }
}

// With nothing drawing, frames are black until the first flash after 18000 ms,
// which falls on the 8th frame past it; the white then stays, since nothing
// draws over it, and the flash frames come every 7th frame.
TEST(CaptureFrames, WithNoEffectsTheFirstFlashAfter18sStaysWhite)
{
    CaptureSettings s;
    s.width = 32;
    s.height = 24;
    s.toMs = 18600;
    ShowCapture capture;
    ASSERT_TRUE(capture.open(s, noEffects)) << capture.error();

    std::vector<uint32_t> flashFrames; // ordinal among the frames past 18000 ms
    uint32_t previousT = 0;
    uint32_t pastStart = 0;
    bool firstFrame = true;
    capture.run([&](const CapturedFrame& frame) {
        EXPECT_EQ(frame.dt, frame.t - previousT);
        if (firstFrame) {
            EXPECT_EQ(frame.dt, frame.t);
        }
        firstFrame = false;
        previousT = frame.t;
        if (frame.t > 18000)
            ++pastStart;
        // The driver raises flashFlag on the frame it turns white.
        if (driverState().flashFlag)
            flashFrames.push_back(pastStart);
        const std::vector<uint8_t> rgb = capture.readFrame();
        const bool white = pastStart >= 8;
        for (size_t i = 0; i < rgb.size(); i += 3 * 97)
            if (rgb[i] != (white ? 255 : 0) || rgb[i + 1] != rgb[i] || rgb[i + 2] != rgb[i]) {
                ADD_FAILURE() << "frame " << frame.index << " at " << frame.t << " ms, byte " << i << ": "
                              << int(rgb[i]);
                return false;
            }
        return true;
    });
    // 18600 ms at 60 fps: frames 1081 to 1115 lie past 18000 ms (35 frames).
    EXPECT_EQ(pastStart, 35u);
    EXPECT_EQ(flashFrames, (std::vector<uint32_t>{8, 15, 22, 29}));
}

} // namespace

// The capturer's fixed step, start-up and frames, on real Mesa, with an empty
// effect list (what the driver alone puts on screen) or stand-in effects.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "tests/support/test_support.h"
#include "tools/capture/bench_table.h"
#include "tools/capture/show_capture.h"
#include "tools/capture/video_music.h"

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
    // As an earlier capture in this process may leave the flash: the start-up
    // puts it back as a new process has it.
    driverState().flashFlag = true;
    driverState().flashCounter = 5;
    ShowCapture capture;
    ASSERT_TRUE(capture.open(s, noEffects)) << capture.error();
    EXPECT_FALSE(driverState().flashFlag);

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

// An effect that cannot load stops the start-up there: the later ones are not
// loaded, the reason names the effect, and close destroys every effect made
// (the capturer keeps running; only the show abandons them as it ends).
struct LoadLog {
    std::vector<int> loaded;
    int destroyed = 0;
};
LoadLog* loadLog = nullptr;

class FailsAtTwo final : public Effect {
public:
    explicit FailsAtTwo(int index) : index_(index) {}
    ~FailsAtTwo() override { ++loadLog->destroyed; }
    bool load(int w, int h, uint32_t start, uint32_t end) override
    {
        Effect::load(w, h, start, end);
        loadLog->loaded.push_back(index_);
        return index_ != 2;
    }
    void render(uint32_t, uint32_t, bool) override {}

private:
    int index_;
};

TEST(CaptureOpen, AnEffectThatFailsToLoadEndsTheStartUpThere)
{
    LoadLog log;
    loadLog = &log;
    CaptureSettings s;
    s.width = 32;
    s.height = 24;
    ShowCapture capture;
    EXPECT_FALSE(capture.open(s, [] {
        EffectList effects;
        for (int i = 0; i < 4; ++i)
            effects.push_back({std::make_unique<FailsAtTwo>(i), effectWindows[i]});
        return effects;
    }));
    EXPECT_EQ(capture.error(), "effect 2 failed to load (a mesh object missing from megadata.rar?)");
    EXPECT_EQ(log.loaded, (std::vector<int>{0, 1, 2}));
    capture.close();
    EXPECT_EQ(log.destroyed, 4);
    loadLog = nullptr;
}

// A row where nothing draws has a median that prints as 0.00 ms: no frame rate
// there, not 1000 over a few nanoseconds.
TEST(BenchTable, NoRateWhereTheMedianShowsAsZero)
{
    struct Case {
        double medianMs;
        const char* fps;
    };
    const Case cases[] = {{0.0, "-"}, {0.00009, "-"}, {0.0049, "-"}, {0.006, "166667"}, {11.85, "84"}, {1000, "1"}};
    for (const Case& c : cases)
        EXPECT_EQ(benchFps(c.medianMs), c.fps) << c.medianMs;
    EXPECT_EQ(benchRatio(11.85, 2.26), "5.2");
    EXPECT_EQ(benchRatio(0.0, 2.26), "0.0");
    EXPECT_EQ(benchRatio(3.0, 0.0001), "-");
}

// The video's music is checked before rendering: only a regular file whose MP3
// data decodes passes, and nothing waits on a FIFO.
TEST(VideoMusic, OnlyMusicTheShowCanPlay)
{
    const std::string folder = test_support::testFilePath("music_folder").string();
    std::filesystem::create_directories(folder);
    const std::string fifo = test_support::testFilePath("music_fifo.mp3").string();
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string text = test_support::testFilePath("text.mp3").string();
    std::ofstream(text) << std::string(5000, 'z');
    const std::string mp3 = std::string(MP3_CORPUS_DIR) + "/stereo.mp3";
    struct Case {
        std::string path;
        bool playable;
        const char* reason;
    };
    const Case cases[] = {
        {mp3, true, ""},
        {test_support::testFilePath("missing.mp3").string(), false, "cannot be read (No such file or directory)"},
        {folder, false, "is a directory"},
        {fifo, false, "is not a regular file"},
        {text, false, "holds no MP3 data that decodes"},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_EQ(musicPlayable(c.path, reason), c.playable) << c.path;
        if (!c.playable) {
            EXPECT_EQ(reason, c.reason) << c.path;
        }
    }
    std::filesystem::remove(fifo);
    std::filesystem::remove(text);
    std::filesystem::remove(folder);
}

} // namespace

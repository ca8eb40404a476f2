// The driver's loading screen: the loading picture added onto black with
// alpha 1, 7/8, ... 1/8, one step per effect loaded, on real GL.

#include <GL/gl.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "image_test_support.h"
#include "platform/testing/test_backends.h"
#include "shell/demo_driver.h"
#include "shell/setup_dialog.h"

using namespace imagetest;
using platform::testing::ScriptedDialogHost;

namespace {

class QuietEffect final : public Effect {
public:
    void render(uint32_t, uint32_t, bool) override {}
};

EffectList eightQuietEffects()
{
    EffectList effects;
    for (int i = 0; i < 8; ++i)
        effects.push_back({std::make_unique<QuietEffect>(), effectWindows[i]});
    return effects;
}

constexpr int kR = 240, kG = 160, kB = 80; // the loading picture, one colour

class LoadingPicture : public GlTest {
protected:
    // Runs the show in a folder holding the given archive (none: no archive)
    // and returns the centre pixel and a corner pixel of every presented frame.
    struct Frame {
        int centre[3];
        int corner[3];
    };
    std::vector<Frame> runShow(const Bytes* archive)
    {
        const std::string folder = std::filesystem::path(writeTempFile("placeholder", {})).parent_path().string();
        std::filesystem::remove(std::filesystem::path(folder) / "megadata.rar");
        if (archive)
            writeTempFile("megadata.rar", *archive);
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);

        platform::testing::RecordingDisplay display;
        platform::testing::RecordingWindowSystem windows;
        platform::testing::RecordingMessageBoxes boxes;
        platform::testing::FakeClock clock(0, 200000); // the show is over at its first tick
        ScriptedDialogHost dialog;
        dialog.steps = {{ScriptedDialogHost::Step::Click, kSetupDefaultMode},
                        {ScriptedDialogHost::Step::Click, kSetupWindowed},
                        {ScriptedDialogHost::Step::Click, kSetupNoSound},
                        {ScriptedDialogHost::Step::Enter}};
        std::vector<Frame> frames;
        windows.onPresent = [&](int) {
            const Bytes f = readFrame(kWidth, kHeight);
            Frame frame;
            for (int c = 0; c < 3; ++c) {
                frame.centre[c] = f[(size_t(kHeight / 2) * kWidth + kWidth / 2) * 3 + c];
                frame.corner[c] = f[c];
            }
            frames.push_back(frame);
        };
        EXPECT_EQ(runDemo(eightQuietEffects), 0);
        EXPECT_TRUE(boxes.boxes.empty());
        std::filesystem::current_path(previous);
        return frames;
    }
};

TEST_F(LoadingPicture, DimsByAnEighthWithEveryEffectLoaded)
{
    Bytes rgb(64 * 64 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = kR;
        rgb[i + 1] = kG;
        rgb[i + 2] = kB;
    }
    const Bytes archive = buildStoredArchive({{"data/loader.jpg", makeJpeg(rgb, 64, 64)}});
    const std::vector<Frame> frames = runShow(&archive);

    // Eight loading frames, then the black frame after the last load.
    ASSERT_EQ(frames.size(), 9u);
    for (int i = 0; i < 8; ++i) {
        const double alpha = 1.0 - i / 8.0;
        const int expected[3] = {int(kR * alpha + 0.5), int(kG * alpha + 0.5), int(kB * alpha + 0.5)};
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(frames[i].centre[c], expected[c], 2) << "frame " << i << " channel " << c;
            EXPECT_NEAR(frames[i].corner[c], expected[c], 2) << "frame " << i << " channel " << c;
        }
    }
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(frames[8].centre[c], 0);
}

TEST_F(LoadingPicture, WithoutItsPictureTheShowLoadsOnWithoutAMessage)
{
    // A texture without an image counts as no texture in GL's fixed
    // pipeline: the overlay adds plain white at the step's alpha.
    const Bytes archive = buildStoredArchive({{"data/other.jpg", {1, 2, 3}}});
    for (const Bytes* which : {&archive, static_cast<const Bytes*>(nullptr)}) {
        const std::vector<Frame> frames = runShow(which);
        ASSERT_EQ(frames.size(), 9u);
        for (int i = 0; i < 9; ++i) {
            const int expected = i < 8 ? int(255 * (1.0 - i / 8.0) + 0.5) : 0;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(frames[i].centre[c], expected, 2) << "frame " << i;
        }
    }
}

} // namespace

// Where the driver opens and starts the music: before the window with sound
// on, after the last load; with "Nosound", no sound call at all.

#include <gtest/gtest.h>

#include <unistd.h>

#include <set>

#include "audio_check.h"
#include "platform/gl_procs.h"
#include "mp3_builder.h"
#include "platform/testing/recording_sound.h"
#include "platform/testing/test_backends.h"
#include "shell/demo_driver.h"
#include "shell/setup_dialog.h"

namespace {

using namespace platform::testing;

// What the sound service had been asked when each effect loaded.
std::vector<size_t> soundCallsAtLoad;
RecordingSound* recording = nullptr;

class LoadRecorder final : public Effect {
public:
    // The driver leaves its effects alone on its failure paths; the test
    // releases whatever is left.
    static inline std::set<LoadRecorder*> alive;
    LoadRecorder() { alive.insert(this); }
    ~LoadRecorder() override { alive.erase(this); }

    bool load(int width, int height, uint32_t startMs, uint32_t endMs) override
    {
        soundCallsAtLoad.push_back(recording->calls.size());
        return Effect::load(width, height, startMs, endMs);
    }
    void render(uint32_t, uint32_t, bool) override {}
};

EffectList twoEffects()
{
    EffectList effects;
    effects.push_back({std::make_unique<LoadRecorder>(), effectWindows[0]});
    effects.push_back({std::make_unique<LoadRecorder>(), effectWindows[1]});
    return effects;
}

// The recording window system has no GL driver: the extension check finds
// every entry point.
void anyGlEntryPoint() {}
platform::GlProc everyGlEntryPoint(const char*) { return &anyGlEntryPoint; }

class DriverMusic : public ::testing::Test {
protected:
    void SetUp() override
    {
        recording = &sound;
        platform::useGlProcLookup(everyGlEntryPoint);
        soundCallsAtLoad.clear();
        folder = audiocheck::tempPath("run");
        std::filesystem::create_directory(folder);
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder); // the show reads "musik.mp3" from here
        dialog.steps = {{ScriptedDialogHost::Step::Click, kSetupWindowed},
                        {ScriptedDialogHost::Step::Click, kSetupDefaultMode}};
        // Each frame jumps 100 s, so the show is over after two frames.
        clock.step = 100000;
        sound.onCall = [this](const std::string& call) {
            windowCallsAt.push_back(windows.calls.size());
            presentsAt.push_back(windows.presents);
            (void)call;
        };
    }
    void TearDown() override
    {
        while (!LoadRecorder::alive.empty())
            delete *LoadRecorder::alive.begin();
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
        recording = nullptr;
        platform::useGlProcLookup(nullptr);
    }
    void writeMusic(const std::vector<uint8_t>& bytes) { audiocheck::writeFile(folder / "musik.mp3", bytes); }
    void run(bool noSound)
    {
        if (noSound)
            dialog.steps.push_back({ScriptedDialogHost::Step::Click, kSetupNoSound});
        dialog.steps.push_back({ScriptedDialogHost::Step::Click, kSetupOk});
        EXPECT_EQ(runDemo(twoEffects), 0);
    }
    size_t firstWindowCall() const
    {
        for (size_t i = 0; i < windows.calls.size(); ++i)
            if (windows.calls[i].rfind("createWindow", 0) == 0)
                return i;
        return windows.calls.size();
    }

    std::filesystem::path folder, previous;
    FakeClock clock;
    RecordingDisplay display;
    RecordingWindowSystem windows;
    RecordingMessageBoxes boxes;
    ScriptedDialogHost dialog;
    RecordingSound sound;
    std::vector<size_t> windowCallsAt; // windows.calls.size() at each sound call
    std::vector<int> presentsAt;       // presents at each sound call
};

TEST_F(DriverMusic, NosoundMakesNoSoundCallAtAll)
{
    writeMusic(testmp3::encode(testmp3::twoTones(4096, 44100), 2, 44100));
    run(true);
    EXPECT_TRUE(sound.calls.empty());
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(soundCallsAtLoad.size(), 2u); // the show ran
    EXPECT_EQ(windows.count("destroyWindow"), 1);
}

TEST_F(DriverMusic, TheMusicOpensBeforeTheWindowAndStartsAfterTheLastLoad)
{
    const auto bytes = testmp3::encode(testmp3::twoTones(4096, 44100), 2, 44100);
    writeMusic(bytes);
    run(false);
    ASSERT_EQ(sound.calls, (std::vector<std::string>{"version", "init 44100 32",
                                                     "openStream " + std::to_string(bytes.size()) + " loop",
                                                     "playStream -1", "setPan 0 -1"}));
    // Opened with no window yet.
    EXPECT_LE(windowCallsAt[2], firstWindowCall());
    EXPECT_LT(firstWindowCall(), windows.calls.size());
    // Both effects loaded before the music started, then one more present.
    EXPECT_EQ(soundCallsAtLoad, (std::vector<size_t>{3, 3}));
    EXPECT_EQ(presentsAt[3], 3);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(windows.count("destroyWindow"), 1); // the show ran to its end
}

TEST_F(DriverMusic, AMissingFileEndsTheShowAfterLoadingWithoutTheMainLoop)
{
    ::testing::internal::CaptureStderr();
    run(false);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error!\nFile Not Found\n");
    EXPECT_EQ(soundCallsAtLoad.size(), 2u);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Tried to play a song before loading anything!");
    EXPECT_EQ(boxes.boxes[0].caption, "Sound Error");
    EXPECT_EQ(windows.presents, 3); // the loading frames and the one after; no show frame
    EXPECT_EQ(windows.count("destroyWindow"), 0); // no teardown on this path
}

TEST_F(DriverMusic, AServiceTooOldEndsTheShowBeforeTheWindow)
{
    sound.reportedVersion = 3.0f;
    run(false);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Sound Error");
    EXPECT_EQ(firstWindowCall(), windows.calls.size());
    EXPECT_TRUE(soundCallsAtLoad.empty());
}

} // namespace

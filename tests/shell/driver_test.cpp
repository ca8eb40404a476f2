// The driver's timeline against a fake clock and a recording platform, with
// stand-in effects on the real windows of the timeline table.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "platform/gl_procs.h"
#include "platform/testing/test_backends.h"
#include "shell/demo_driver.h"
#include "shell/display_window.h"
#include "shell/setup_dialog.h"

namespace {

using platform::Message;
using platform::MessageKind;
using namespace platform::testing;
using Step = ScriptedDialogHost::Step;

struct Render {
    int effect;
    uint32_t t;
    uint32_t dt;
    bool flash;
    int frame; // presents before this render
};

struct World {
    std::vector<Render> renders;
    std::vector<int> loads;
    int destroyed = 0;
    int failLoadAt = -1;
    RecordingWindowSystem* windows = nullptr;
    std::vector<Effect*> created;
};
World* world = nullptr;

// The recording window system has no GL driver: the extension check gets
// every entry point but the one a test names.
const char* missingGlEntryPoint = nullptr;
void anyGlEntryPoint() {}
platform::GlProc fakeGlProcs(const char* name)
{
    return missingGlEntryPoint && std::string(name) == missingGlEntryPoint ? nullptr : &anyGlEntryPoint;
}

class StandIn final : public Effect {
public:
    explicit StandIn(int index) : index_(index) {}
    ~StandIn() override { ++world->destroyed; }
    bool load(int w, int h, uint32_t start, uint32_t end) override
    {
        Effect::load(w, h, start, end);
        world->loads.push_back(index_);
        return index_ != world->failLoadAt;
    }
    void render(uint32_t t, uint32_t dt, bool flash) override
    {
        world->renders.push_back({index_, t, dt, flash, world->windows->presents});
    }

private:
    int index_;
};

EffectList createStandIns()
{
    EffectList effects;
    for (int i = 0; i < 8; ++i) {
        effects.push_back({std::make_unique<StandIn>(i), effectWindows[i]});
        world->created.push_back(effects.back().effect.get());
    }
    return effects;
}

// Hands out the scripted times (absolute tick counts) one per read, then
// keeps returning the last one.
struct ScriptedTimes {
    std::deque<uint32_t> values;
    uint32_t last = 0;
    uint32_t operator()()
    {
        if (!values.empty()) {
            last = values.front();
            values.pop_front();
        }
        return last;
    }
};

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        driverState().reset();
        world = &state;
        state.windows = &windows;
        missingGlEntryPoint = nullptr;
        platform::useGlProcLookup(fakeGlProcs);
        // Windowed, default mode, sound off: the driver's own steps only.
        dialog.steps = {{Step::Click, kSetupWindowed}, {Step::Click, kSetupDefaultMode}, {Step::Click, kSetupNoSound}, {Step::Enter}};
    }
    void TearDown() override
    {
        world = nullptr;
        platform::useGlProcLookup(nullptr);
    }

public:

    // The loop reads the clock once for start, once for the first t, then once per frame.
    void scriptShowTimes(uint32_t start, std::vector<uint32_t> showTimes)
    {
        ScriptedTimes times;
        times.values = {start, start};
        for (uint32_t t : showTimes)
            times.values.push_back(start + t);
        clock.next = times;
    }

    std::vector<Render> rendersAt(uint32_t t) const
    {
        std::vector<Render> out;
        for (const Render& r : state.renders)
            if (r.t == t)
                out.push_back(r);
        return out;
    }

    World state;
    FakeClock clock;
    RecordingWindowSystem windows;
    RecordingDisplay display;
    RecordingMessageBoxes boxes;
    ScriptedDialogHost dialog;
};

TEST_F(DriverTest, WindowBoundsAreExclusiveAndActiveEffectsDrawInListOrder)
{
    scriptShowTimes(5000, {17000, 17001, 24000, 172000});
    EXPECT_EQ(runDemo(createStandIns), 0);
    EXPECT_TRUE(rendersAt(17000).empty());
    auto at17001 = rendersAt(17001);
    ASSERT_EQ(at17001.size(), 2u);
    EXPECT_EQ(at17001[0].effect, 1); // 17000-25000
    EXPECT_EQ(at17001[1].effect, 7); // 17000-27000
    auto at24000 = rendersAt(24000);
    ASSERT_EQ(at24000.size(), 3u);
    EXPECT_EQ(at24000[0].effect, 1);
    EXPECT_EQ(at24000[1].effect, 2);
    EXPECT_EQ(at24000[2].effect, 7);
    EXPECT_EQ(state.renders.size(), 5u);
}

TEST_F(DriverTest, LoadsEveryEffectInOrderWithItsWindowThenTearsDown)
{
    scriptShowTimes(0, {172000});
    runDemo(createStandIns);
    EXPECT_EQ(state.loads, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(state.destroyed, 8);
    EXPECT_EQ(windows.calls.front(), "registerClass OpenGLTutorial");
    EXPECT_EQ(windows.count("createWindow OpenGLTutorial \"Dirad ArezOZ uzezudod\" 640x480 windowed"), 1);
    // One present per load step, one after the last load, one per frame.
    EXPECT_EQ(windows.presents, 8 + 1 + 1);
    const auto destroyedAt = std::find(windows.calls.begin(), windows.calls.end(), "destroyWindow");
    ASSERT_NE(destroyedAt, windows.calls.end());
    EXPECT_EQ(*(destroyedAt + 1), "postQuitMessage");
    EXPECT_EQ(windows.calls.back(), "unregisterClass OpenGLTutorial");
    EXPECT_EQ(display.calls, (std::vector<std::string>{"restoreMode"}));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(DriverTest, FirstPassDtIsTAndLaterDtIsTheFrameTime)
{
    scriptShowTimes(100, {40, 56, 90, 172000});
    runDemo(createStandIns);
    ASSERT_EQ(state.renders.size(), 3u); // the spiral, 0-17000
    EXPECT_EQ(state.renders[0].dt, 40u);
    EXPECT_EQ(state.renders[1].dt, 16u);
    EXPECT_EQ(state.renders[2].dt, 34u);
}

TEST_F(DriverTest, FlashFallsOnThe8thFrameAfter18sThenEvery7th)
{
    // Four frames at or before 18000 ms, then 30 frames after it, all inside
    // the 17000-25000 window; then the end.
    std::vector<uint32_t> times = {17990, 17999, 18000, 18000};
    for (uint32_t i = 1; i <= 30; ++i)
        times.push_back(18000 + i);
    times.push_back(172000);
    scriptShowTimes(7, times);
    runDemo(createStandIns);

    std::vector<uint32_t> flashedFrames; // renders of effect 1 that got the flag, by frame after 18000 ms
    for (const Render& r : state.renders)
        if (r.effect == 1 && r.flash)
            flashedFrames.push_back(r.t > 18000 ? r.t - 18000 : 0);
    // A flash on frame n after 18000 ms is seen by the renders of frame n + 1.
    EXPECT_EQ(flashedFrames, (std::vector<uint32_t>{9, 16, 23, 30}));
    // Every active effect of that frame sees it, and only that frame.
    for (const Render& r : rendersAt(18009))
        EXPECT_TRUE(r.flash);
    for (const Render& r : rendersAt(18010))
        EXPECT_FALSE(r.flash);
    // Last flash on frame 29; frames 30 and the final one at 172000 ms counted since.
    EXPECT_EQ(driverState().flashCounter, 3u);
}

TEST_F(DriverTest, LastPassMayRunAtOrAfterTheEnd)
{
    scriptShowTimes(0, {171999, 175000, 180000});
    runDemo(createStandIns);
    // Loading presents (8 + 1), then the frame at 171999 and the one at 175000.
    EXPECT_EQ(windows.presents, 9 + 2);
    EXPECT_EQ(clock.reads, 2 + 2);
}

TEST_F(DriverTest, TickCountWrapChangesNothing)
{
    clock.step = 1000;
    clock.now = 0xFFFFF000u; // wraps during the first few frames
    runDemo(createStandIns);
    std::vector<Render> spiral;
    for (const Render& r : state.renders)
        if (r.effect == 0)
            spiral.push_back(r);
    ASSERT_EQ(spiral.size(), 15u); // 2000 .. 16000 in 1000-ms frames
    for (size_t i = 0; i < spiral.size(); ++i) {
        EXPECT_EQ(spiral[i].t, 1000u * (i + 2));
        EXPECT_EQ(spiral[i].dt, i == 0 ? 2000u : 1000u);
    }
    EXPECT_GE(state.renders.size(), 16u);
}

TEST_F(DriverTest, EscapeDuringLoadingSkipsTheLoopButTearsDown)
{
    windows.queueMessage(Message{MessageKind::KeyDown, platform::kKeyEscape}, 0);
    clock.step = 1;
    runDemo(createStandIns);
    EXPECT_EQ(state.loads.size(), 8u);
    EXPECT_TRUE(state.renders.empty());
    EXPECT_EQ(state.destroyed, 8);
    EXPECT_EQ(windows.count("destroyWindow"), 1);
}

TEST_F(DriverTest, EscapeDuringTheShowEndsAfterTheFrameIsPresented)
{
    clock.step = 100;
    // Loading takes 9 presents; the key arrives with the 12th, frame 3's.
    windows.queueMessage(Message{MessageKind::KeyDown, platform::kKeyEscape}, 12);
    runDemo(createStandIns);
    // Frame 3 is drawn and presented, then the show ends.
    EXPECT_EQ(state.renders.size(), 3u);
    EXPECT_EQ(windows.presents, 9 + 3);
    EXPECT_EQ(state.destroyed, 8);
}

TEST_F(DriverTest, FailuresShowTheirMessageAndEnd)
{
    struct Case {
        const char* name;
        void (*arrange)(DriverTest&);
        std::vector<RecordedMessageBox> expected;
        bool windowCreated;
    };
    const Case cases[] = {
        {"dialog cancelled", [](DriverTest& f) { f.dialog.steps = {{Step::Escape}}; }, {}, false},
        {"class registration",
         [](DriverTest& f) { f.windows.failRegister = true; },
         {{"Kunne ikke registrere vinduesklassen", "Fejl", false}, {"The selected screenmode is not supported!", "Error", false}},
         false},
        {"mode switch refused",
         [](DriverTest& f) {
             f.display.refuseSwitch = true;
             f.dialog.steps = {{Step::Click, kSetupDefaultMode}, {Step::Click, kSetupNoSound}, {Step::Enter}};
         },
         {{"The selected screenmode is not supported!", "Error", false}},
         false},
        {"no window", [](DriverTest& f) { f.windows.failCreateWindow = true; },
         {{"The selected screenmode is not supported!", "Error", false}}, true},
        {"no GL context",
         [](DriverTest& f) { f.windows.failGlContext = true; },
         {{"Kunne ikke oprette en OpenGL Context.", "Fejl", false}, {"The selected screenmode is not supported!", "Error", false}},
         true},
        {"no multitexturing", [](DriverTest&) { missingGlEntryPoint = "glClientActiveTextureARB"; },
         {{"Your OpenGL does not support either multitexturing or lockarray.", "OpenGL Setup Error!", false}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriverTest& f = *this;
        f.windows.failRegister = f.windows.failCreateWindow = f.windows.failGlContext = false;
        f.display.refuseSwitch = false;
        f.windows.calls.clear();
        f.boxes.boxes.clear();
        f.state = World{};
        f.state.windows = &f.windows;
        driverState().reset();
        SetUp();
        c.arrange(f);
        EXPECT_EQ(runDemo(createStandIns), 0);
        ASSERT_EQ(boxes.boxes.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(boxes.boxes[i].text, c.expected[i].text);
            EXPECT_EQ(boxes.boxes[i].caption, c.expected[i].caption);
            EXPECT_FALSE(boxes.boxes[i].owned);
        }
        EXPECT_EQ(windows.count("createWindow") > 0, c.windowCreated);
        EXPECT_EQ(windows.count("present"), 0);
        EXPECT_TRUE(state.loads.empty());
        // Leave the class unregistered for the next case, as a new process would find it.
        destroyDisplayWindow();
    }
}

TEST_F(DriverTest, EffectThatFailsToLoadStopsTheShowAfterTheWindowIsGone)
{
    state.failLoadAt = 3;
    clock.step = 1;
    runDemo(createStandIns);
    EXPECT_EQ(state.loads, (std::vector<int>{0, 1, 2, 3}));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Error loading effect!");
    EXPECT_EQ(boxes.boxes[0].caption, "Error!");
    EXPECT_EQ(windows.count("destroyWindow"), 1);
    EXPECT_TRUE(state.renders.empty());
    // The effects are not destroyed on this path; the test owns them now.
    EXPECT_EQ(state.destroyed, 0);
    for (Effect* effect : state.created)
        delete effect;
}

} // namespace

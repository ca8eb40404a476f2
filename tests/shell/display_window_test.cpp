// The display window's requests and its window procedure, against the
// recording window system.

#include <gtest/gtest.h>

#include "platform/testing/test_backends.h"
#include "shell/display_window.h"
#include "shell/driver_state.h"

namespace {

using platform::Message;
using platform::MessageKind;
using namespace platform::testing;

class DisplayWindowTest : public ::testing::Test {
protected:
    void SetUp() override { driverState().reset(); }
    void TearDown() override { destroyDisplayWindow(); }

    RecordingWindowSystem windows;
    RecordingDisplay display;
    RecordingMessageBoxes boxes;
};

TEST_F(DisplayWindowTest, WindowedAndFullscreenRequests)
{
    ASSERT_TRUE(createDisplayWindow(800, 600, 75, 16, false));
    EXPECT_EQ(windows.lastRequest.width, 800);
    EXPECT_EQ(windows.lastRequest.height, 600);
    EXPECT_FALSE(windows.lastRequest.popup);
    EXPECT_STREQ(windows.lastRequest.title, "Dirad ArezOZ uzezudod");
    EXPECT_TRUE(display.calls.empty()); // windowed: the mode is not switched
    // The same pixel format whatever the mode: RGB, no destination alpha, 24-bit depth, double-buffered.
    EXPECT_EQ(windows.lastFormat.colorBits, 24);
    EXPECT_EQ(windows.lastFormat.alphaBits, 0);
    EXPECT_EQ(windows.lastFormat.depthBits, 24);
    EXPECT_TRUE(windows.lastFormat.doubleBuffer);
    EXPECT_EQ(windows.count("setFocus"), 1);
    EXPECT_EQ(windows.count("hideCursor"), 1);
    destroyDisplayWindow();
    // Windowed too, the display mode is reset at the end.
    EXPECT_EQ(display.calls, (std::vector<std::string>{"restoreMode"}));

    display.calls.clear();
    ASSERT_TRUE(createDisplayWindow(1024, 768, 60, 32, true));
    EXPECT_EQ(display.calls, (std::vector<std::string>{"switchMode 1024x768 32 60"}));
    EXPECT_TRUE(windows.lastRequest.popup);
    EXPECT_STREQ(windows.lastRequest.title, "Visualizer");
    EXPECT_EQ(windows.lastRequest.refreshRate, 60);
}

TEST_F(DisplayWindowTest, PresentHandlesAtMostOneMessage)
{
    presentFrame(); // no window yet: nothing happens
    EXPECT_EQ(windows.presents, 0);

    ASSERT_TRUE(createDisplayWindow(640, 480, 70, 32, false));
    windows.queueMessage({MessageKind::KeyDown, 'A'});
    windows.queueMessage({MessageKind::KeyUp, platform::kKeyEscape});
    windows.queueMessage({MessageKind::Size, 0});
    windows.queueMessage({MessageKind::KeyDown, platform::kKeyEscape});
    for (int frame = 1; frame <= 3; ++frame) {
        presentFrame();
        EXPECT_EQ(windows.count("getMessage"), frame);
        EXPECT_FALSE(driverState().quitRequested) << "frame " << frame; // other keys, key releases and sizes do nothing
    }
    presentFrame();
    EXPECT_TRUE(driverState().quitRequested);
    presentFrame(); // nothing left: no message taken
    EXPECT_EQ(windows.count("getMessage"), 4);
}

TEST_F(DisplayWindowTest, ClosingTheWindowEndsTheShowLikeEscape)
{
    ASSERT_TRUE(createDisplayWindow(640, 480, 70, 32, false));
    windows.queueMessage({MessageKind::Close, 0});
    presentFrame();
    EXPECT_TRUE(driverState().quitRequested);
    // The window stays until the driver's teardown takes it down.
    EXPECT_EQ(windows.count("destroyWindow"), 0);
}

TEST_F(DisplayWindowTest, FailuresReturnFalse)
{
    windows.failGlContext = true;
    EXPECT_FALSE(createDisplayWindow(640, 480, 70, 32, false));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Kunne ikke oprette en OpenGL Context.");
    EXPECT_EQ(boxes.boxes[0].caption, "Fejl");
    EXPECT_EQ(windows.count("destroyWindow"), 1);
    presentFrame(); // no window: nothing to present
    EXPECT_EQ(windows.presents, 0);
    destroyDisplayWindow();

    windows.failGlContext = false;
    display.refuseSwitch = true;
    boxes.boxes.clear();
    EXPECT_FALSE(createDisplayWindow(640, 480, 70, 32, true));
    EXPECT_TRUE(boxes.boxes.empty()); // the driver shows its own message
    // The class stays registered on this path, so a second registration fails.
    EXPECT_FALSE(createDisplayWindow(640, 480, 70, 32, false));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Kunne ikke registrere vinduesklassen");
    EXPECT_EQ(boxes.boxes[0].caption, "Fejl");
}

} // namespace

// The setup dialog's procedure against a scripted host and a display with
// known modes.

#include <gtest/gtest.h>

#include "platform/testing/test_backends.h"
#include "shell/driver_state.h"
#include "shell/setup_dialog.h"

namespace {

using platform::DisplayMode;
using platform::testing::RecordingDisplay;
using platform::testing::ScriptedDialogHost;
using Step = ScriptedDialogHost::Step;

// Each test starts from reset run settings and three modes in a fixed order. The third mode is 8
// bpp, so the refusal path can be reached by selecting list index 2.
class SetupDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        driverState().reset();
        display.modes = {
            {800, 600, 16, 75, "test display"},
            {1024, 768, 32, 60, "test display"},
            {640, 400, 8, 70, "test display"},
        };
    }

    // Looks a control up by id among the controls as the dialog left them. An unknown id throws
    // instead of returning a reference to nothing, so gtest reports it as a failure.
    const platform::ControlState& control(int id)
    {
        for (const platform::ControlState& c : host.finalControls)
            if (c.control->id == id)
                return c;
        throw std::runtime_error("no such control");
    }

    RecordingDisplay display;
    ScriptedDialogHost host;
};

TEST_F(SetupDialogTest, ListsEveryModeInOrderAndShowsTheFirst)
{
    // Escape closes at once, so finalControls shows the dialog's initial state: item 0 selected
    // and mirrored in the label.
    host.steps = {{Step::Escape}};
    runSetupDialog("musik.mp3");
    const auto& list = control(kSetupModeList);
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.items[0], "800x600 16bpp 75hz (test display)");
    EXPECT_EQ(list.items[2], "640x400 8bpp 70hz (test display)");
    EXPECT_EQ(list.selection, 0);
    EXPECT_EQ(control(kSetupModeLabel).text, list.items[0]);
    EXPECT_TRUE(list.enabled);
    EXPECT_FALSE(control(kSetupLoopForever).enabled);
    EXPECT_FALSE(control(kSetupChangeMp3).enabled);
    // The music path is stored even though the dialog was cancelled.
    EXPECT_STREQ(driverState().runSettings.musicPath, "musik.mp3");
}

TEST_F(SetupDialogTest, OkStoresTheChoice)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int width, height, bits, hz;
        bool fullscreen, sound;
    };
    // With "Default screenmode" the reset values 640x480 32 bpp 70 Hz are kept. Pressing Enter
    // with no clicks takes list item 0, fullscreen with sound, because both boxes start unticked.
    const Case cases[] = {
        {"default mode only", {{Step::Click, kSetupDefaultMode}, {Step::Enter}}, 640, 480, 32, 70, true, true},
        {"no box: list item 0, fullscreen", {{Step::Enter}}, 800, 600, 16, 75, true, true},
        {"second mode, windowed, no sound",
         {{Step::Select, kSetupModeList, 1}, {Step::Click, kSetupWindowed}, {Step::Click, kSetupNoSound}, {Step::Click, kSetupOk}},
         1024, 768, 32, 60, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Run settings persist between dialog runs, so each case starts from the reset defaults.
        driverState().reset();
        host.steps = c.steps;
        EXPECT_TRUE(runSetupDialog("musik.mp3"));
        EXPECT_TRUE(driverState().runSettings.accepted);
        EXPECT_EQ(driverState().runSettings.width, c.width);
        EXPECT_EQ(driverState().runSettings.height, c.height);
        EXPECT_EQ(driverState().runSettings.bitsPerPixel, c.bits);
        EXPECT_EQ(driverState().runSettings.refreshRate, c.hz);
        EXPECT_EQ(driverState().runSettings.fullscreen, c.fullscreen);
        EXPECT_EQ(driverState().runSettings.soundEnabled, c.sound);
        EXPECT_FALSE(driverState().runSettings.loopForever);
        EXPECT_TRUE(host.boxes.empty());
    }
}

TEST_F(SetupDialogTest, DefaultModeGreysTheListAndLabelFollowsTheSelection)
{
    // afterStep runs once per step. The fourth entry, after Escape, is recorded but not checked.
    std::vector<std::pair<bool, std::string>> seen; // list enabled, label, after each step
    host.steps = {{Step::Select, kSetupModeList, 1}, {Step::Click, kSetupDefaultMode}, {Step::Click, kSetupDefaultMode}, {Step::Escape}};
    host.afterStep = [&](platform::DialogModel& dialog, size_t) {
        seen.emplace_back(dialog.control(kSetupModeList)->enabled, dialog.control(kSetupModeLabel)->text);
    };
    runSetupDialog("musik.mp3");
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], std::make_pair(true, std::string("1024x768 32bpp 60hz (test display)")));
    // Ticking the box greys the list and shows the fixed default text without a display name.
    // Unticking restores the label to the list's current selection, index 1.
    EXPECT_EQ(seen[1], std::make_pair(false, std::string("640x480 32bpp 70hz")));
    EXPECT_EQ(seen[2], std::make_pair(true, std::string("1024x768 32bpp 60hz (test display)")));
}

TEST_F(SetupDialogTest, EightBitModeIsRefusedThenKeptWithDefaultMode)
{
    size_t boxesAfterFirstOk = 0;
    bool openAfterRefusal = false;
    host.steps = {{Step::Select, kSetupModeList, 2}, {Step::Enter}, {Step::Click, kSetupDefaultMode}, {Step::Enter}};
    host.afterStep = [&](platform::DialogModel& dialog, size_t step) {
        // Steps are counted from 0, so step 1 is the first Enter: the OK refused for 8 bpp.
        if (step == 1) {
            boxesAfterFirstOk = host.boxes.size();
            openAfterRefusal = !dialog.result().has_value();
        }
    };
    EXPECT_TRUE(runSetupDialog("musik.mp3"));
    EXPECT_EQ(boxesAfterFirstOk, 1u);
    EXPECT_TRUE(openAfterRefusal);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "Sorry no can do. you should atleast pick an 16bpp or 32bpp screenmode!");
    EXPECT_EQ(host.boxes[0].caption, "Error!");
    // The refusal box is owned by the dialog, unlike the driver's unowned error boxes.
    EXPECT_TRUE(host.boxes[0].owned);
    // The refused mode's values stay: "Default screenmode" keeps what is there.
    EXPECT_EQ(driverState().runSettings.width, 640);
    EXPECT_EQ(driverState().runSettings.height, 400);
    EXPECT_EQ(driverState().runSettings.bitsPerPixel, 8);
    EXPECT_EQ(driverState().runSettings.refreshRate, 70);
}

TEST_F(SetupDialogTest, CancelEndsWithoutAccepting)
{
    // Both ways of cancelling return false. Width 640 is the reset default, so nothing from the
    // dialog was stored.
    for (Step cancel : {Step{Step::Escape}, Step{Step::Click, kSetupCancel}}) {
        driverState().reset();
        host.steps = {{Step::Click, kSetupWindowed}, cancel};
        EXPECT_FALSE(runSetupDialog("musik.mp3"));
        EXPECT_FALSE(driverState().runSettings.accepted);
        EXPECT_EQ(driverState().runSettings.width, 640);
    }
}

TEST_F(SetupDialogTest, EmptyModeListAsksForTheCurrentMode)
{
    // With no modes listed, the dialog asks the display with index -1 and takes its values from
    // display.current.
    display.modes.clear();
    display.current = {1280, 1024, 32, 85, "test display"};
    host.steps = {{Step::Enter}};
    EXPECT_TRUE(runSetupDialog("musik.mp3"));
    EXPECT_EQ(control(kSetupModeList).selection, -1);
    EXPECT_EQ(display.queried.back(), -1);
    EXPECT_EQ(driverState().runSettings.width, 1280);
    EXPECT_EQ(driverState().runSettings.height, 1024);
    EXPECT_EQ(driverState().runSettings.refreshRate, 85);
}

TEST_F(SetupDialogTest, DialogThatCannotBeShownCountsAsCancelled)
{
    // A dialog that cannot be shown returns false, as cancelling does.
    host.failToShow = true;
    EXPECT_FALSE(runSetupDialog("musik.mp3"));
}

TEST_F(SetupDialogTest, ChangeMp3StoresTheChosenPath)
{
    // The button is disabled in the template; its handler still works when it gets a command.
    struct Probe : platform::DialogModel {
        using DialogModel::DialogModel;
        void messageBox(const char*, const char*) override {}
        bool chooseFile(const platform::OpenFileRequest& request, std::string& path) override
        {
            EXPECT_STREQ(request.filterName, "MP3 (*.mp3)");
            EXPECT_STREQ(request.pattern, "*.mp3");
            EXPECT_TRUE(request.mustExist);
            path = "/music/other.mp3";
            return true;
        }
    } probe(setupDialogTemplate);
    driverState().reset();
    // Calling the procedure directly delivers the click that the template's disabled button could
    // never send through a host.
    setupDialogProc(probe, {platform::DialogMessage::Command, kSetupChangeMp3, platform::kButtonClicked});
    EXPECT_STREQ(driverState().runSettings.musicPath, "/music/other.mp3");
}

} // namespace

// The setup dialog as a real Win32 dialog: the show's template and procedure
// run through the Win32 dialog host on this thread, while a second thread finds
// the window by its caption and acts on it as a viewer would (clicks through
// BM_CLICK, the list's selection and notification, keys posted into the
// dialog's queue). The display is a recording one with modes the tests choose,
// so the list order and the 8-bit refusal are known.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/port.h"
#include "shell/driver_state.h"
#include "shell/setup_dialog.h"
#include "platform/testing/test_backends.h"

namespace {

using platform::DialogEvent;
using platform::DialogMessage;

constexpr int kWaitMs = 15000;

// Installs itself as platform::display() on first use.
platform::testing::RecordingDisplay& testDisplay()
{
    static platform::testing::RecordingDisplay display;
    static const bool filled = [] {
        display.modes = {
            {800, 600, 16, 75, "DISPLAY1"}, {1024, 768, 32, 60, "DISPLAY1"}, {640, 400, 8, 70, "DISPLAY1"},
            {640, 480, 16, 60, "DISPLAY1"}, {640, 480, 32, 60, "DISPLAY1"}, {800, 600, 32, 60, "DISPLAY1"},
            {1024, 768, 16, 60, "DISPLAY1"}, {1280, 1024, 32, 60, "DISPLAY1"},
        };
        display.current = {1024, 768, 32, 60, "DISPLAY1"};
        return true;
    }();
    (void)filled;
    return display;
}

// A top-level dialog (class #32770) with this caption once it is on screen.
HWND waitForDialog(const char* caption, HWND notThis = nullptr)
{
    for (int waited = 0; waited < kWaitMs; waited += 20) {
        HWND hwnd = FindWindowA("#32770", caption);
        if (hwnd && hwnd != notThis && IsWindowVisible(hwnd))
            return hwnd;
        Sleep(20);
    }
    return nullptr;
}

bool waitUntilGone(HWND hwnd)
{
    for (int waited = 0; waited < kWaitMs; waited += 20) {
        if (!IsWindow(hwnd))
            return true;
        Sleep(20);
    }
    return false;
}

std::string windowText(HWND hwnd)
{
    char text[512] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

std::string className(HWND hwnd)
{
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

// A key as the keyboard gives it: posted to the window with the focus, where
// the dialog's modal loop hands it to IsDialogMessage.
void pressKey(HWND dialog, UINT key)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    HWND target = dialog;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) && info.hwndFocus)
        target = info.hwndFocus;
    PostMessageA(target, WM_KEYDOWN, key, 1);
    PostMessageA(target, WM_KEYUP, key, 1 | (3u << 30));
}

void click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// A list item picked as a click picks it: selected, then the list's
// notification to the dialog. (Mouse messages made up on another thread are
// not a click: while the list box tracks a press it reads the real pointer,
// which may be anywhere, and moves the selection with it.)
void selectListItem(HWND dialog, int id, int index)
{
    HWND list = GetDlgItem(dialog, id);
    SendMessageA(list, LB_SETCURSEL, index, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

RECT rectIn(HWND parent, HWND child)
{
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Runs `drive` on a second thread while this thread is inside the modal
// dialog. If the drive leaves the dialog open (a failed step), it is cancelled
// so the test ends instead of waiting for a viewer.
class Viewer {
public:
    explicit Viewer(std::function<void()> drive)
        : thread_([drive] {
              drive();
              for (const char* caption : {"Error!", "Error", "Open"})
                  if (HWND left = FindWindowA("#32770", caption))
                      PostMessageA(left, WM_COMMAND, IDCANCEL, 0);
              if (HWND left = FindWindowA("#32770", "Setup"))
                  PostMessageA(left, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
          })
    {
    }
    ~Viewer() { thread_.join(); }

private:
    std::thread thread_;
};

// The procedure as the show runs it, with every event it sees written down.
std::vector<DialogEvent> seenEvents;
long recordingSetupProc(platform::Dialog& dialog, const DialogEvent& event)
{
    seenEvents.push_back(event);
    return setupDialogProc(dialog, event);
}

std::string describe(const std::vector<DialogEvent>& events)
{
    std::string text;
    for (const DialogEvent& e : events) {
        if (!text.empty())
            text += ' ';
        if (e.message == DialogMessage::InitDialog)
            text += "init";
        else if (e.message == DialogMessage::Command)
            text += std::to_string(e.controlId) + "/" + std::to_string(e.notifyCode);
        else
            text += "other";
    }
    return text;
}

std::string modeText(int index)
{
    const platform::DisplayMode& m = testDisplay().modes[index];
    char text[128];
    std::snprintf(text, sizeof text, "%ix%i %ibpp %ihz (%s)", m.width, m.height, m.bitsPerPixel, m.refreshRate,
                  m.deviceName.c_str());
    return text;
}

class Win32SetupDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        driverState().reset();
        seenEvents.clear();
    }
    int runSetup() { return platform::port::runModalDialog(setupDialogTemplate, recordingSetupProc); }
};

TEST_F(Win32SetupDialogTest, BuildsTheTemplateAsAWin32Dialog)
{
    struct Seen {
        bool found = false;
        LONG style = 0, exStyle = 0;
        SIZE client{}, baseUnits{}, expectedClient{};
        std::string face;
        std::vector<HWND> controls;
        std::vector<std::string> classes, texts;
        std::vector<int> ids;
        std::vector<LONG> styles;
        std::vector<RECT> rects, expectedRects;
        std::vector<std::string> items;
        int selection = -2;
        int listItemHeight = 0;
        RECT listClient{};
    } seen;
    {
        Viewer viewer([&] {
            HWND dialog = waitForDialog("Setup");
            if (!dialog)
                return;
            seen.found = true;
            seen.style = GetWindowLongA(dialog, GWL_STYLE);
            seen.exStyle = GetWindowLongA(dialog, GWL_EXSTYLE);
            RECT client{};
            GetClientRect(dialog, &client);
            seen.client = {client.right, client.bottom};
            RECT units{0, 0, 4, 8};
            MapDialogRect(dialog, &units);
            seen.baseUnits = {units.right, units.bottom};
            RECT whole{0, 0, setupDialogTemplate.width, setupDialogTemplate.height};
            MapDialogRect(dialog, &whole);
            seen.expectedClient = {whole.right, whole.bottom};
            LOGFONTA font{};
            GetObjectA(reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)), sizeof font, &font);
            seen.face = font.lfFaceName;
            for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                seen.controls.push_back(c);
                seen.classes.push_back(className(c));
                seen.texts.push_back(windowText(c));
                seen.ids.push_back(LOWORD(GetDlgCtrlID(c)));
                seen.styles.push_back(GetWindowLongA(c, GWL_STYLE));
                seen.rects.push_back(rectIn(dialog, c));
            }
            // Each of the four numbers maps on its own, as the dialog manager
            // places controls: the right edge is x + width in pixels.
            for (const platform::DialogControl& d : setupDialogTemplate.controls) {
                RECT r{d.x, d.y, d.width, d.height};
                MapDialogRect(dialog, &r);
                r.right += r.left;
                r.bottom += r.top;
                seen.expectedRects.push_back(r);
            }
            HWND list = GetDlgItem(dialog, kSetupModeList);
            const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                char text[256] = {};
                SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
                seen.items.push_back(text);
            }
            seen.selection = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
            seen.listItemHeight = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
            GetClientRect(list, &seen.listClient);
            pressKey(dialog, VK_ESCAPE);
            waitUntilGone(dialog);
        });
        EXPECT_EQ(runSetup(), 0);
    }
    ASSERT_TRUE(seen.found) << "no dialog captioned \"Setup\" appeared";
    EXPECT_FALSE(driverState().runSettings.accepted);

    EXPECT_EQ(seen.style & (WS_POPUP | WS_CAPTION | WS_SYSMENU), WS_POPUP | WS_CAPTION);
    EXPECT_TRUE(seen.exStyle & WS_EX_STATICEDGE);
    // The dialog's own units: 179 x 183 of them in the client area.
    EXPECT_EQ(seen.client.cx, seen.expectedClient.cx);
    EXPECT_EQ(seen.client.cy, seen.expectedClient.cy);
    // The units are those of an 8-point face (Windows' own "MS Sans Serif" 8
    // gives 6 x 13 at 96 dpi), not the system font's 8 x 16. Which face the
    // system finds for the template's font name depends on the fonts it has,
    // so the pixel sizes here all come from the live dialog's MapDialogRect.
    EXPECT_GE(seen.baseUnits.cy, 12);
    EXPECT_LE(seen.baseUnits.cy, 14);
    EXPECT_GE(seen.baseUnits.cx, 5);
    EXPECT_LE(seen.baseUnits.cx, 7);
    std::printf("[ info     ] client area %ld x %ld pixels, base units %ld x %ld, font \"%s\"\n", seen.client.cx,
                seen.client.cy, seen.baseUnits.cx, seen.baseUnits.cy, seen.face.c_str());

    // Each control in template order, as the system created it.
    struct Expected {
        const char* className;
        int id;
        const char* text; // nullptr: checked below
        LONG type;        // the class's own type bits
        LONG extra;       // further style bits that must be set
    };
    const Expected expected[] = {
        {"Button", IDOK, "OK", BS_DEFPUSHBUTTON, WS_TABSTOP},
        {"Button", IDCANCEL, "Cancel", BS_PUSHBUTTON, WS_TABSTOP},
        {"Button", 0xFFFF, "Screen setup", BS_GROUPBOX, 0},
        // The list box takes WS_BORDER off its style and draws the border itself.
        {"ListBox", kSetupModeList, "", 0, LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP},
        {"Static", 0xFFFF, "Current selected screenmode:", SS_LEFT, 0},
        {"Static", kSetupModeLabel, nullptr, SS_LEFT, 0},
        {"Button", kSetupWindowed, "Windowed", BS_AUTOCHECKBOX, BS_FLAT | WS_TABSTOP},
        {"Button", kSetupDefaultMode, "Default screenmode", BS_AUTOCHECKBOX, BS_FLAT | BS_NOTIFY | WS_TABSTOP},
        {"Button", 0xFFFF, "Sound setup", BS_GROUPBOX, 0},
        {"Button", kSetupNoSound, "Nosound", BS_AUTOCHECKBOX, BS_FLAT | WS_TABSTOP},
        {"Button", 0xFFFF, "General setup", BS_GROUPBOX, 0},
        {"Button", kSetupLoopForever, "Loop forever", BS_AUTOCHECKBOX, BS_FLAT | WS_TABSTOP | WS_DISABLED},
        {"Button", kSetupChangeMp3, "Change MP3!", BS_PUSHBUTTON, WS_TABSTOP | WS_DISABLED},
    };
    ASSERT_EQ(seen.controls.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(std::string("control ") + std::to_string(i) + " \"" + seen.texts[i] + "\"");
        EXPECT_STRCASEEQ(seen.classes[i].c_str(), e.className);
        EXPECT_EQ(seen.ids[i], e.id);
        EXPECT_EQ(seen.texts[i], e.text ? e.text : modeText(0));
        const LONG typeMask = e.className[0] == 'S' ? SS_TYPEMASK : e.className[0] == 'B' ? BS_TYPEMASK : 0;
        EXPECT_EQ(seen.styles[i] & typeMask, e.type);
        EXPECT_EQ(seen.styles[i] & e.extra, e.extra);
        if (e.id == kSetupModeList) {
            EXPECT_FALSE(seen.styles[i] & LBS_SORT);
        }
        if (!(e.extra & WS_DISABLED)) {
            EXPECT_FALSE(seen.styles[i] & WS_DISABLED);
        }
        const RECT& r = seen.rects[i];
        const RECT& want = seen.expectedRects[i];
        EXPECT_EQ(r.left, want.left);
        EXPECT_EQ(r.top, want.top);
        EXPECT_EQ(r.right, want.right);
        if (e.id == kSetupModeList) {
            // Without LBS_NOINTEGRALHEIGHT the list shows whole items only: it
            // shrinks inside its rectangle to a multiple of the item height.
            // Wine shrinks it twice, for the font the list starts with and
            // then for the dialog's, so it may lose one item more than fit.
            const int border = (r.bottom - r.top) - seen.listClient.bottom;
            const int fitting = (want.bottom - want.top - border) / seen.listItemHeight;
            ASSERT_GT(seen.listItemHeight, 0);
            EXPECT_LE(r.bottom, want.bottom);
            EXPECT_EQ(seen.listClient.bottom % seen.listItemHeight, 0);
            EXPECT_GE(seen.listClient.bottom / seen.listItemHeight, fitting - 1);
        } else {
            EXPECT_EQ(r.bottom, want.bottom);
        }
    }
    ASSERT_EQ(seen.items.size(), testDisplay().modes.size());
    for (size_t i = 0; i < seen.items.size(); ++i)
        EXPECT_EQ(seen.items[i], modeText(static_cast<int>(i)));
    EXPECT_EQ(seen.selection, 0);
    EXPECT_EQ(describe(seenEvents), "init 2/0");
}

// What the viewer does, one step at a time.
struct Step {
    enum Kind { Click, SelectItem, Key, Close } kind;
    int arg = 0; // control id, list index or virtual key
};

void perform(HWND dialog, const Step& step)
{
    switch (step.kind) {
    case Step::Click:
        click(dialog, step.arg);
        break;
    case Step::SelectItem:
        selectListItem(dialog, kSetupModeList, step.arg);
        break;
    case Step::Key:
        pressKey(dialog, step.arg);
        break;
    case Step::Close:
        PostMessageA(dialog, WM_CLOSE, 0, 0);
        break;
    }
}

TEST_F(Win32SetupDialogTest, ClicksKeysAndCloseReachTheProcedure)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool accepted;
        int width, height, bits, hz;
        bool fullscreen, sound;
        const char* events;
    };
    const Case cases[] = {
        {"default mode, Enter",
         {{Step::Click, kSetupDefaultMode}, {Step::Key, VK_RETURN}},
         true, 640, 480, 32, 70, true, true, "init 1005/0 1/0"},
        {"no box ticked, OK takes item 0 fullscreen", {{Step::Click, kSetupOk}}, true, 800, 600, 16, 75, true, true,
         "init 1/0"},
        {"second mode, windowed, no sound, OK",
         {{Step::SelectItem, 1}, {Step::Click, kSetupWindowed}, {Step::Click, kSetupNoSound}, {Step::Click, kSetupOk}},
         true, 1024, 768, 32, 60, false, false, "init 1000/1 1003/0 1001/0 1/0"},
        {"Escape after a change", {{Step::Click, kSetupWindowed}, {Step::Key, VK_ESCAPE}},
         false, 640, 480, 32, 70, true, true, "init 1003/0 2/0"},
        {"Cancel button", {{Step::Click, kSetupCancel}}, false, 640, 480, 32, 70, false, true, "init 2/0"},
        {"closed (WM_CLOSE)", {{Step::Close}}, false, 640, 480, 32, 70, false, true, "init 2/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        driverState().reset();
        seenEvents.clear();
        bool closed = false;
        {
            Viewer viewer([&] {
                HWND dialog = waitForDialog("Setup");
                if (!dialog)
                    return;
                for (const Step& step : c.steps)
                    perform(dialog, step);
                closed = waitUntilGone(dialog);
            });
            EXPECT_EQ(runSetup(), 0);
        }
        EXPECT_TRUE(closed);
        const RunSettings& s = driverState().runSettings;
        EXPECT_EQ(s.accepted, c.accepted);
        EXPECT_EQ(describe(seenEvents), c.events);
        if (c.accepted) {
            EXPECT_EQ(s.width, c.width);
            EXPECT_EQ(s.height, c.height);
            EXPECT_EQ(s.bitsPerPixel, c.bits);
            EXPECT_EQ(s.refreshRate, c.hz);
            EXPECT_EQ(s.fullscreen, c.fullscreen);
            EXPECT_EQ(s.soundEnabled, c.sound);
            EXPECT_FALSE(s.loopForever);
        }
    }
}

TEST_F(Win32SetupDialogTest, DefaultModeGreysTheListAndTheLabelFollowsTheSelection)
{
    std::vector<std::pair<bool, std::string>> seen; // list enabled, label text after each step
    {
        Viewer viewer([&] {
            HWND dialog = waitForDialog("Setup");
            if (!dialog)
                return;
            for (const Step& step : {Step{Step::SelectItem, 3}, Step{Step::Click, kSetupDefaultMode},
                                     Step{Step::Click, kSetupDefaultMode}}) {
                perform(dialog, step);
                seen.emplace_back(IsWindowEnabled(GetDlgItem(dialog, kSetupModeList)) != FALSE,
                                  windowText(GetDlgItem(dialog, kSetupModeLabel)));
            }
            pressKey(dialog, VK_ESCAPE);
            waitUntilGone(dialog);
        });
        runSetup();
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(true, modeText(3)));
    EXPECT_EQ(seen[1], std::make_pair(false, std::string("640x480 32bpp 70hz")));
    EXPECT_EQ(seen[2], std::make_pair(true, modeText(3)));
}

// The child of a message box that shows its text (the one static with text).
std::string messageBoxText(HWND box)
{
    std::string text;
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (_stricmp(className(c).c_str(), "Static") == 0 && !windowText(c).empty())
            text = windowText(c);
    return text;
}

bool hasIcon(HWND box)
{
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (_stricmp(className(c).c_str(), "Static") == 0 && (GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            return true;
    return false;
}

TEST_F(Win32SetupDialogTest, EightBitModeIsRefusedInABoxOwnedByTheDialog)
{
    struct {
        bool boxShown = false, dialogStaysOpen = false, icon = false;
        HWND owner = nullptr, dialog = nullptr;
        std::string text;
        bool boxClosed = false, dialogClosed = false;
    } seen;
    {
        Viewer viewer([&] {
            HWND dialog = waitForDialog("Setup");
            if (!dialog)
                return;
            seen.dialog = dialog;
            perform(dialog, {Step::SelectItem, 2});
            pressKey(dialog, VK_RETURN);
            HWND box = waitForDialog("Error!");
            if (!box)
                return;
            seen.boxShown = true;
            seen.owner = GetWindow(box, GW_OWNER);
            seen.text = messageBoxText(box);
            seen.icon = hasIcon(box);
            seen.dialogStaysOpen = IsWindow(dialog) && IsWindowVisible(dialog);
            pressKey(box, VK_RETURN);
            seen.boxClosed = waitUntilGone(box);
            perform(dialog, {Step::Click, kSetupDefaultMode});
            pressKey(dialog, VK_RETURN);
            seen.dialogClosed = waitUntilGone(dialog);
        });
        EXPECT_EQ(runSetup(), 0);
    }
    ASSERT_TRUE(seen.boxShown);
    EXPECT_EQ(seen.owner, seen.dialog);
    EXPECT_EQ(seen.text, "Sorry no can do. you should atleast pick an 16bpp or 32bpp screenmode!");
    EXPECT_TRUE(seen.icon);
    EXPECT_TRUE(seen.dialogStaysOpen);
    EXPECT_TRUE(seen.boxClosed);
    EXPECT_TRUE(seen.dialogClosed);
    EXPECT_EQ(describe(seenEvents), "init 1000/1 1/0 1005/0 1/0");
    // "Default screenmode" keeps the refused mode's values.
    const RunSettings& s = driverState().runSettings;
    EXPECT_TRUE(s.accepted);
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 400);
    EXPECT_EQ(s.bitsPerPixel, 8);
    EXPECT_EQ(s.refreshRate, 70);
}

TEST(Win32MessageBoxes, ShowsAnUnownedErrorBoxUntilClosed)
{
    struct {
        bool shown = false, icon = true, closed = false;
        HWND owner = reinterpret_cast<HWND>(1);
        std::string text;
    } seen;
    {
        Viewer viewer([&] {
            HWND box = waitForDialog("Error");
            if (!box)
                return;
            seen.shown = true;
            seen.owner = GetWindow(box, GW_OWNER);
            seen.text = messageBoxText(box);
            seen.icon = hasIcon(box);
            click(box, IDOK);
            seen.closed = waitUntilGone(box);
        });
        platform::port::showMessageBox("Error loading effect!", "Error", platform::MessageIcon::Error, nullptr);
    }
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.owner, nullptr);
    EXPECT_EQ(seen.text, "Error loading effect!");
    EXPECT_TRUE(seen.icon);
    EXPECT_TRUE(seen.closed);
}

// A dialog of one button that asks for a file, for the file-open dialog alone.
const platform::DialogControl kPickControls[] = {
    {IDOK, platform::ControlKind::DefaultPushButton, "Pick", platform::kTabStop, 10, 10, 50, 14},
};
const platform::DialogTemplate kPickTemplate{
    900, "Pick a file", "MS Sans Serif", 8, platform::kCentered, 80, 40, kPickControls,
};
std::string pickedPath;
long pickProc(platform::Dialog& dialog, const DialogEvent& event)
{
    if (event.message == DialogMessage::Command && event.controlId == IDOK) {
        pickedPath.clear();
        dialog.end(dialog.chooseFile({"MP3 (*.mp3)", "*.mp3", true}, pickedPath) ? 1 : 0);
    }
    return 0;
}

TEST(Win32DialogHost, ChooseFileUsesTheSystemFileDialogAndKeepsTheLastChoice)
{
    char folder[MAX_PATH] = {};
    GetTempPathA(sizeof folder, folder);
    const std::string file = std::string(folder) + "dialog_test_song.mp3";
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fclose(f);

    // First the viewer types the file's path and presses Open; then, in a
    // second run, sees the last choice offered again and cancels.
    char before[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof before, before);
    std::string offeredAgain;
    bool opened[2] = {false, false};
    for (int round = 0; round < 2; ++round) {
        int result = -2;
        {
            Viewer viewer([&] {
                HWND dialog = waitForDialog("Pick a file");
                if (!dialog)
                    return;
                pressKey(dialog, VK_RETURN);
                HWND open = waitForDialog("Open");
                if (!open)
                    return;
                opened[round] = true;
                constexpr int kFileNameCombo = 0x47C; // cmb13: the file name box of the explorer-style dialog
                if (round == 0) {
                    SetDlgItemTextA(open, kFileNameCombo, file.c_str());
                    click(open, IDOK);
                } else {
                    offeredAgain = windowText(GetDlgItem(open, kFileNameCombo));
                    click(open, IDCANCEL);
                }
                waitUntilGone(dialog);
            });
            result = platform::port::runModalDialog(kPickTemplate, pickProc);
        }
        // The show opens its archive relative to the current folder, which
        // browsing to the file must not have moved.
        char after[MAX_PATH] = {};
        GetCurrentDirectoryA(sizeof after, after);
        EXPECT_STREQ(after, before);
        EXPECT_TRUE(opened[round]);
        if (round == 0) {
            EXPECT_EQ(result, 1);
            EXPECT_STRCASEEQ(pickedPath.c_str(), file.c_str());
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(pickedPath.empty());
        }
    }
    EXPECT_NE(offeredAgain.find("dialog_test_song.mp3"), std::string::npos) << offeredAgain;
    DeleteFileA(file.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    testDisplay();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

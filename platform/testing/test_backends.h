#pragma once
// Backends for tests where the real service cannot be observed: a clock that
// tests move, a window system and display that record what was asked of them,
// message boxes that are written down instead of shown, and a dialog host that
// plays a script of clicks.
//
// Each one installs itself for its lifetime and puts the system backend back
// when it goes.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/core/dialog_model.h"
#include "platform/display.h"
#include "platform/message_box.h"
#include "platform/window.h"

namespace platform::testing {

// Each read returns the next value: start, start + step, start + 2 * step, ...
// (unsigned, so it wraps), unless `next` is set, which then gives every value.
class FakeClock final : public Clock {
public:
    FakeClock(uint32_t start = 0, uint32_t step = 0) : now(start), step(step) { useClock(this); }
    ~FakeClock() override { useClock(nullptr); }
    uint32_t tickCount() override
    {
        ++reads;
        if (next)
            return next();
        const uint32_t value = now;
        now += step;
        return value;
    }

    uint32_t now;
    uint32_t step;
    int reads = 0;
    std::function<uint32_t()> next;
};

struct RecordedMessageBox {
    std::string text;
    std::string caption;
    bool owned = false;
};

class RecordingMessageBoxes final : public MessageBoxes {
public:
    RecordingMessageBoxes() { useMessageBoxes(this); }
    ~RecordingMessageBoxes() override { useMessageBoxes(nullptr); }
    void show(const char* text, const char* caption, MessageIcon, OwnerHandle owner) override
    {
        boxes.push_back({text, caption, owner != nullptr});
    }
    std::vector<RecordedMessageBox> boxes;
};

class RecordingDisplay final : public Display {
public:
    RecordingDisplay() { useDisplay(this); }
    ~RecordingDisplay() override { useDisplay(nullptr); }
    bool mode(int index, DisplayMode& out) override;
    bool switchMode(const DisplayMode& mode) override;
    void restoreMode() override { calls.push_back("restoreMode"); }

    std::vector<DisplayMode> modes;          // mode i is modes[i]
    DisplayMode current{1024, 768, 32, 60, "test display"}; // mode -1
    bool refuseSwitch = false;
    std::vector<int> queried;                // every index asked for
    std::vector<std::string> calls;          // "switchMode WxH bpp hz", "restoreMode"
};

// Records every call as a line of text ("createWindow ...", "present",
// "destroyWindow", ...) in `calls`, hands the window procedure the messages
// queued in `messages` one per getMessage, and can be told to fail.
class RecordingWindowSystem final : public WindowSystem {
public:
    RecordingWindowSystem() { useWindowSystem(this); }
    ~RecordingWindowSystem() override;

    bool registerClass(const char* className, WindowProc proc) override;
    void unregisterClass(const char* className) override;
    WindowHandle createWindow(const WindowRequest& request) override;
    void destroyWindow(WindowHandle window) override;
    GlContext createGlContext(WindowHandle window, const PixelFormat& format) override;
    void present(WindowHandle window) override;
    bool peekMessage() override;
    bool getMessage(Message& message) override;
    long dispatchMessage(const Message& message) override;
    void postQuitMessage() override;
    void setFocus(WindowHandle window) override;
    void hideCursor() override;

    // Queues a message that becomes visible once `presents` presents have happened.
    void queueMessage(Message message, int presents = 0) { scheduled.push_back({presents, message}); }
    int count(const std::string& prefix) const;

    bool failRegister = false;
    bool failCreateWindow = false;
    bool failGlContext = false;
    int presents = 0;
    // Called at every present, after it is counted (tests look at state per frame here).
    std::function<void(int presents)> onPresent;
    std::vector<std::string> calls;
    WindowRequest lastRequest;
    PixelFormat lastFormat;

private:
    struct Scheduled {
        int afterPresents;
        Message message;
    };
    std::vector<Scheduled> scheduled;
    std::map<std::string, WindowProc> classes;
    WindowProc proc = nullptr;
    WindowHandle window = nullptr;
    bool creating = false;
    bool destroyedWhileCreating = false;
};

// Runs a dialog against a script: InitDialog, then each step in order until
// the procedure ends the dialog. After every step `afterStep` may look at the
// controls. Message boxes owned by the dialog are recorded in `boxes`.
class ScriptedDialogHost final : public DialogHost {
public:
    struct Step {
        enum Kind { Click, Select, Enter, Escape } kind;
        int id = 0;    // Click: the control; Select: the list
        int index = 0; // Select: the item
    };

    ScriptedDialogHost() { useDialogHost(this); }
    ~ScriptedDialogHost() override { useDialogHost(nullptr); }
    int runModal(const DialogTemplate& dialogTemplate, DialogProc proc) override;

    std::vector<Step> steps;
    std::function<void(DialogModel& dialog, size_t step)> afterStep;
    std::vector<RecordedMessageBox> boxes;
    std::string chosenFile;           // what the file chooser picks; empty: cancelled
    bool failToShow = false;
    // The controls as the dialog ended.
    std::vector<ControlState> finalControls;
    size_t stepsRun = 0;
};

} // namespace platform::testing

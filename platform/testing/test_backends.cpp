/*
 * Holds the recording test backends. The window system keeps one live window, sends its procedure
 * Create and Destroy messages, and hands out queued messages only once enough presents have been
 * counted, so tests can time input to frames. The dialog host plays a fixed list of steps against
 * a DialogModel and forces a Cancel if the script never ends the dialog.
 */
#include "platform/testing/test_backends.h"

#include <cstdio>
#include <memory>

namespace platform::testing {

bool RecordingDisplay::mode(int index, DisplayMode& out)
{
    queried.push_back(index);
    // Index -1 gives the current mode and is still recorded in queried.
    if (index == -1) {
        out = current;
        return true;
    }
    if (index < 0 || index >= static_cast<int>(modes.size()))
        return false;
    out = modes[index];
    return true;
}

bool RecordingDisplay::switchMode(const DisplayMode& mode)
{
    char line[96];
    std::snprintf(line, sizeof line, "switchMode %dx%d %d %d", mode.width, mode.height, mode.bitsPerPixel,
                  mode.refreshRate);
    calls.push_back(line);
    // The switch is recorded even when refused.
    return !refuseSwitch;
}

RecordingWindowSystem::~RecordingWindowSystem()
{
    useWindowSystem(nullptr);
    // Deletes the handle if a window is still alive; when none is, window is null and the delete
    // does nothing.
    delete reinterpret_cast<char*>(window);
}

bool RecordingWindowSystem::registerClass(const char* className, WindowProc windowProc)
{
    calls.push_back(std::string("registerClass ") + className);
    if (failRegister)
        return false;
    // emplace fails on a name that is already registered, so the second registration returns false
    // and the first procedure stays.
    return classes.emplace(className, windowProc).second;
}

void RecordingWindowSystem::unregisterClass(const char* className)
{
    calls.push_back(std::string("unregisterClass ") + className);
    classes.erase(className);
}

WindowHandle RecordingWindowSystem::createWindow(const WindowRequest& request)
{
    char line[256];
    std::snprintf(line, sizeof line, "createWindow %s \"%s\" %dx%d %s", request.className, request.title,
                  request.width, request.height, request.popup ? "popup" : "windowed");
    calls.push_back(line);
    lastRequest = request;
    auto cls = classes.find(request.className);
    // The request is recorded and kept in lastRequest even when creation fails or the class is
    // unknown.
    if (failCreateWindow || cls == classes.end())
        return nullptr;
    proc = cls->second;
    // Any distinct address will do as a handle; nothing is behind it.
    window = reinterpret_cast<WindowHandle>(new char);
    // While creating is set, a destroyWindow called from the Create handler only marks the window,
    // and it is freed here after the handler returns, so createWindow then returns nullptr.
    creating = true;
    destroyedWhileCreating = false;
    proc(window, Message{MessageKind::Create, 0});
    creating = false;
    if (destroyedWhileCreating) {
        delete reinterpret_cast<char*>(window);
        window = nullptr;
    }
    return window;
}

void RecordingWindowSystem::destroyWindow(WindowHandle w)
{
    calls.push_back("destroyWindow");
    // Any handle other than the live window is recorded and otherwise ignored.
    if (!w || w != window)
        return;
    proc(w, Message{MessageKind::Destroy, 0});
    if (creating) {
        destroyedWhileCreating = true;
        return;
    }
    delete reinterpret_cast<char*>(window);
    window = nullptr;
}

GlContext RecordingWindowSystem::createGlContext(WindowHandle, const PixelFormat& format)
{
    char line[96];
    std::snprintf(line, sizeof line, "createGlContext %d %d %d %s", format.colorBits, format.alphaBits,
                  format.depthBits, format.doubleBuffer ? "double" : "single");
    calls.push_back(line);
    lastFormat = format;
    if (failGlContext)
        return nullptr;
    // A static int gives one stable non-null address, shared by every context handed out.
    static int context;
    return &context;
}

void RecordingWindowSystem::present(WindowHandle)
{
    calls.push_back("present");
    ++presents;
    if (onPresent)
        onPresent(presents);
}

bool RecordingWindowSystem::peekMessage()
{
    // Looks without removing: a message queued with presents 2 becomes visible once presents
    // reaches 2.
    for (const Scheduled& s : scheduled)
        if (s.afterPresents <= presents)
            return true;
    return false;
}

bool RecordingWindowSystem::getMessage(Message& message)
{
    for (auto it = scheduled.begin(); it != scheduled.end(); ++it) {
        if (it->afterPresents <= presents) {
            message = it->message;
            scheduled.erase(it);
            calls.push_back("getMessage");
            // A Quit is consumed and returns false, the same result as an empty queue.
            return message.kind != MessageKind::Quit;
        }
    }
    return false;
}

long RecordingWindowSystem::dispatchMessage(const Message& message)
{
    if (!window || message.kind == MessageKind::Quit)
        return 0;
    return proc(window, message);
}

void RecordingWindowSystem::postQuitMessage()
{
    // Nothing is queued here; tests queue a Quit themselves.
    calls.push_back("postQuitMessage");
}

void RecordingWindowSystem::setFocus(WindowHandle) { calls.push_back("setFocus"); }
void RecordingWindowSystem::hideCursor() { calls.push_back("hideCursor"); }

int RecordingWindowSystem::count(const std::string& prefix) const
{
    int n = 0;
    // A prefix match, so count("create") counts both createWindow and createGlContext lines.
    for (const std::string& call : calls)
        n += call.compare(0, prefix.size(), prefix) == 0;
    return n;
}

namespace {

class ScriptedDialog final : public DialogModel {
public:
    ScriptedDialog(const DialogTemplate& t, ScriptedDialogHost& host) : DialogModel(t), host_(host) {}
    void messageBox(const char* text, const char* caption) override { host_.boxes.push_back({text, caption, true}); }
    bool chooseFile(const OpenFileRequest&, std::string& path) override
    {
        // An empty chosenFile stands for a cancelled chooser.
        if (host_.chosenFile.empty())
            return false;
        path = host_.chosenFile;
        return true;
    }

private:
    ScriptedDialogHost& host_;
};

} // namespace

int ScriptedDialogHost::runModal(const DialogTemplate& dialogTemplate, DialogProc proc)
{
    if (failToShow)
        return -1;
    ScriptedDialog dialog(dialogTemplate, *this);
    proc(dialog, {DialogMessage::InitDialog, 0, 0});
    // afterStep receives the index before it is incremented, so the first step is 0.
    stepsRun = 0;
    for (const Step& step : steps) {
        // Once the procedure sets a result, the remaining steps are not run.
        if (dialog.result())
            break;
        switch (step.kind) {
        case Step::Click: dialog.click(step.id, proc); break;
        case Step::Select: dialog.selectListItem(step.id, step.index, proc); break;
        case Step::Enter: dialog.pressOk(proc); break;
        case Step::Escape: dialog.pressCancel(proc); break;
        }
        if (afterStep)
            afterStep(dialog, stepsRun);
        ++stepsRun;
    }
    finalControls = dialog.controls();
    // A script that never ends the dialog is a broken test; end it as Cancel would.
    if (!dialog.result()) {
        dialog.pressCancel(proc);
        // Taken again so the controls reflect the forced Cancel.
        finalControls = dialog.controls();
    }
    // -1 if even the forced Cancel left no result.
    return dialog.result().value_or(-1);
}

} // namespace platform::testing

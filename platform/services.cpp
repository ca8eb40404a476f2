// The service accessors: each service is the port's until a test or a tool
// puts another one in place.

#include "platform/core/window_core.h"
#include "platform/platform.h"
#include "platform/port.h"
#ifdef SHOW_GL_LAYER
#include "fixedgl/fixedgl.h"
#endif

namespace platform {

namespace {

// Each of these system classes only forwards to the port function of the same job.
class SystemClock final : public Clock {
public:
    uint32_t tickCount() override { return port::tickCount(); }
};

class SystemDisplay final : public Display {
public:
    bool mode(int index, DisplayMode& out) override { return port::displayMode(index, out); }
    bool switchMode(const DisplayMode& mode) override { return port::switchDisplayMode(mode); }
    void restoreMode() override { port::restoreDisplayMode(); }
};

class SystemMessageBoxes final : public MessageBoxes {
public:
    void show(const char* text, const char* caption, MessageIcon icon, OwnerHandle owner) override
    {
        port::showMessageBox(text, caption, icon, owner);
    }
};

class SystemDialogHost final : public DialogHost {
public:
    int runModal(const DialogTemplate& dialogTemplate, DialogProc proc) override
    {
        return port::runModalDialog(dialogTemplate, proc);
    }
};

SystemClock systemClock;
SystemDisplay systemDisplay;
SystemMessageBoxes systemMessageBoxes;
SystemDialogHost systemDialogHost;

// A null pointer means the system object or port answers; passing nullptr to the matching use
// function puts the system one back.
Clock* clockInUse = nullptr;
Display* displayInUse = nullptr;
WindowSystem* windowSystemInUse = nullptr;
MessageBoxes* messageBoxesInUse = nullptr;
DialogHost* dialogHostInUse = nullptr;
GlProcLookup glProcLookupInUse = nullptr;

} // namespace

// The pointer is read on every call, so a replacement takes effect from the next call on.
uint32_t tickCount() { return (clockInUse ? *clockInUse : systemClock).tickCount(); }
void useClock(Clock* clock) { clockInUse = clock; }

Display& display() { return displayInUse ? *displayInUse : systemDisplay; }
void useDisplay(Display* d) { displayInUse = d; }

// The default window system comes from core, not from a class here.
WindowSystem& windowSystem() { return windowSystemInUse ? *windowSystemInUse : core::systemWindowSystem(); }
void useWindowSystem(WindowSystem* system) { windowSystemInUse = system; }

void messageBox(const char* text, const char* caption, MessageIcon icon, OwnerHandle owner)
{
    (messageBoxesInUse ? *messageBoxesInUse : systemMessageBoxes).show(text, caption, icon, owner);
}
void useMessageBoxes(MessageBoxes* boxes) { messageBoxesInUse = boxes; }

DialogHost& dialogHost() { return dialogHostInUse ? *dialogHostInUse : systemDialogHost; }
void useDialogHost(DialogHost* host) { dialogHostInUse = host; }

GlProc glProcAddress(const char* name)
{
    // An installed lookup answers for every name; neither the GL layer nor the driver is asked
    // then.
    if (glProcLookupInUse)
        return glProcLookupInUse(name);
#ifdef SHOW_GL_LAYER
    // The layer answers for the names it implements; the driver for the rest.
    if (const GlProc proc = fixedgl::procAddress(name))
        return proc;
#endif
    return port::glProcAddress(name);
}
void useGlProcLookup(GlProcLookup lookup) { glProcLookupInUse = lookup; }

void shutdown()
{
    // On SDL this is false once closeSystem has run, so a second call returns here.
    if (!port::systemStarted())
        return;
    // Goes through display(), so a replacement display is asked. It must come before the windows
    // are released because the SDL port restores the mode by leaving fullscreen on the show
    // window, which has to exist still.
    display().restoreMode();
    core::releaseWindowsAtExit();
    // Last, because releasing windows and their GL context still needs SDL running.
    port::closeSystem();
}

} // namespace platform

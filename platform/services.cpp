// The service accessors: each service uses the system's backend until a test
// or a tool puts another one in place.

#include "platform/platform.h"
#include "platform/system_backends.h"

namespace platform {

namespace {
Clock* clockInUse = nullptr;
Display* displayInUse = nullptr;
WindowSystem* windowSystemInUse = nullptr;
MessageBoxes* messageBoxesInUse = nullptr;
DialogHost* dialogHostInUse = nullptr;
GlProcLookup glProcLookupInUse = nullptr;
} // namespace

uint32_t tickCount() { return (clockInUse ? *clockInUse : backend::systemClock()).tickCount(); }
void useClock(Clock* clock) { clockInUse = clock; }

Display& display() { return displayInUse ? *displayInUse : backend::systemDisplay(); }
void useDisplay(Display* d) { displayInUse = d; }

WindowSystem& windowSystem() { return windowSystemInUse ? *windowSystemInUse : backend::systemWindowSystem(); }
void useWindowSystem(WindowSystem* system) { windowSystemInUse = system; }

void messageBox(const char* text, const char* caption, MessageIcon icon, OwnerHandle owner)
{
    (messageBoxesInUse ? *messageBoxesInUse : backend::systemMessageBoxes()).show(text, caption, icon, owner);
}
void useMessageBoxes(MessageBoxes* boxes) { messageBoxesInUse = boxes; }

DialogHost& dialogHost() { return dialogHostInUse ? *dialogHostInUse : backend::systemDialogHost(); }
void useDialogHost(DialogHost* host) { dialogHostInUse = host; }

GlProc glProcAddress(const char* name)
{
    return glProcLookupInUse ? glProcLookupInUse(name) : backend::systemGlProcAddress(name);
}
void useGlProcLookup(GlProcLookup lookup) { glProcLookupInUse = lookup; }

void shutdown() { backend::shutdown(); }

} // namespace platform

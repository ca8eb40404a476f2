// The service accessors: each service uses its SDL backend until a test or a
// tool puts another one in place.

#include "platform/sdl/sdl_backends.h"

namespace platform {

namespace {
Clock* clockInUse = nullptr;
Display* displayInUse = nullptr;
WindowSystem* windowSystemInUse = nullptr;
MessageBoxes* messageBoxesInUse = nullptr;
DialogHost* dialogHostInUse = nullptr;
GlProcLookup glProcLookupInUse = nullptr;
} // namespace

uint32_t tickCount() { return (clockInUse ? *clockInUse : sdl::systemClock()).tickCount(); }
void useClock(Clock* clock) { clockInUse = clock; }

Display& display() { return displayInUse ? *displayInUse : sdl::systemDisplay(); }
void useDisplay(Display* d) { displayInUse = d; }

WindowSystem& windowSystem() { return windowSystemInUse ? *windowSystemInUse : sdl::systemWindowSystem(); }
void useWindowSystem(WindowSystem* system) { windowSystemInUse = system; }

void messageBox(const char* text, const char* caption, MessageIcon icon, OwnerHandle owner)
{
    (messageBoxesInUse ? *messageBoxesInUse : sdl::systemMessageBoxes()).show(text, caption, icon, owner);
}
void useMessageBoxes(MessageBoxes* boxes) { messageBoxesInUse = boxes; }

DialogHost& dialogHost() { return dialogHostInUse ? *dialogHostInUse : sdl::systemDialogHost(); }
void useDialogHost(DialogHost* host) { dialogHostInUse = host; }

GlProc glProcAddress(const char* name)
{
    return glProcLookupInUse ? glProcLookupInUse(name) : sdl::systemGlProcAddress(name);
}
void useGlProcLookup(GlProcLookup lookup) { glProcLookupInUse = lookup; }

} // namespace platform

#include <SDL.h>

#include "platform/platform.h"

namespace platform {

void shutdown()
{
    if (SDL_WasInit(0) == 0)
        return;
    display().restoreMode();
    sdl::releaseWindowsAtExit();
    SDL_Quit();
}

} // namespace platform

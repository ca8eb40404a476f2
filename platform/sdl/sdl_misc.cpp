// The clock, message boxes and shutdown on SDL2.

#include <SDL.h>

#include <cstdio>

#include "platform/sdl/sdl_backends.h"

namespace platform::sdl {

namespace {

class SdlClock final : public Clock {
public:
    uint32_t tickCount() override
    {
        if (!SDL_WasInit(SDL_INIT_TIMER))
            SDL_InitSubSystem(SDL_INIT_TIMER);
        return static_cast<uint32_t>(SDL_GetTicks64());
    }
};

class SdlMessageBoxes final : public MessageBoxes {
public:
    void show(const char* text, const char* caption, MessageIcon, OwnerHandle owner) override
    {
        // Also on stderr: with no display the box cannot appear, and logs keep it.
        std::fprintf(stderr, "%s: %s\n", caption, text);
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, static_cast<SDL_Window*>(owner)) != 0)
            std::fprintf(stderr, "(no message box: %s)\n", SDL_GetError());
    }
};

SdlClock sdlClock;
SdlMessageBoxes sdlMessageBoxes;

} // namespace

Clock& systemClock() { return sdlClock; }
MessageBoxes& systemMessageBoxes() { return sdlMessageBoxes; }

void shutdown()
{
    if (SDL_WasInit(0) == 0)
        return;
    platform::display().restoreMode();
    releaseWindowsAtExit();
    SDL_Quit();
}

} // namespace platform::sdl

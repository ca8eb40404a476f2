// The clock, message boxes, and the start and end of SDL2.

#include <SDL.h>

#include <cstdio>

#include "platform/port.h"

namespace platform::port {

bool systemStarted() { return SDL_WasInit(0) != 0; }

void closeSystem() { SDL_Quit(); }

uint32_t tickCount()
{
    if (!SDL_WasInit(SDL_INIT_TIMER))
        SDL_InitSubSystem(SDL_INIT_TIMER);
    return static_cast<uint32_t>(SDL_GetTicks64());
}

void showMessageBox(const char* text, const char* caption, MessageIcon, OwnerHandle owner)
{
    // Also on stderr: with no display the box cannot appear, and logs keep it.
    std::fprintf(stderr, "%s: %s\n", caption, text);
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, static_cast<SDL_Window*>(owner)) != 0)
        std::fprintf(stderr, "(no message box: %s)\n", SDL_GetError());
}

} // namespace platform::port

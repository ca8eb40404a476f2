#pragma once
// What the SDL2 port's video parts share. Only platform/sdl sees this.

namespace platform::sdl {

// Starts SDL's video subsystem once. With no display at all and allowOffscreen,
// falls back to the offscreen driver (GL without a screen). False when video
// cannot start; the reason goes to stderr.
bool initVideo(bool allowOffscreen);

} // namespace platform::sdl

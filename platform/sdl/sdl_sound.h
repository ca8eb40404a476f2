#pragma once
// The system sound service: SDL2 audio output, MP3 streams through libmpg123,
// module songs through libopenmpt. Only platform/ sees this.

#include "platform/sound.h"

namespace platform::sdl {

Sound& systemSound();

} // namespace platform::sdl

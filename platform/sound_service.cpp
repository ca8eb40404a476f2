// The sound service accessor: the system backend until a test puts another in place.

#include "platform/sdl/sdl_sound.h"

namespace platform {

namespace {
Sound* soundInUse = nullptr;
} // namespace

Sound& sound() { return soundInUse ? *soundInUse : sdl::systemSound(); }
void useSound(Sound* replacement) { soundInUse = replacement; }

} // namespace platform

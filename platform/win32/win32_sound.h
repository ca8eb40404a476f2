#pragma once
// The system sound service on Windows: waveOut output, MP3 streams through
// the system's MPEG Layer-3 codec, no module songs (loadSong fails with
// kSoundUnknownFormat). Only platform/ sees this.

#include "platform/sound.h"

namespace platform::win32 {

Sound& systemSound();

} // namespace platform::win32

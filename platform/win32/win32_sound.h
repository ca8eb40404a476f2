#pragma once
// The system sound service on Windows, for the Windows tests that call it by
// this name: the core's mixer over waveOut output (win32_sound.cpp), MP3
// streams through the system's MPEG Layer-3 codec, no module songs (loadSong
// fails with kSoundUnknownFormat).

#include "platform/port.h"

namespace platform::win32 {

inline Sound& systemSound() { return port::systemSound(); }

} // namespace platform::win32

// The two music files: an MP3 of the rendered piece and an XM module of the same notes.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/assetgen/song.h"
#include "tools/assetgen/synth.h"

namespace assetgen {

// 44.1 kHz stereo, constant 192 kbit/s, with the encoder-delay tag written into the
// first frame so that a gapless decoder plays exactly the rendered samples and the loop
// has no gap. Empty on failure.
std::vector<uint8_t> encodeMp3(const Rendering& rendering);

// Extended module: 12 channels, one pattern per bar (duplicates shared), instruments
// sampled from the same voices, and Z00 on the rows the scenes should jolt.
std::vector<uint8_t> encodeXm(const Song& song);

} // namespace assetgen

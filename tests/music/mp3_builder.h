#pragma once
// Encodes 16-bit PCM to an MP3 file in memory with libmp3lame, writing the
// LAME tag frame so a gapless decoder knows the encoder delay and padding.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testmp3 {

// `pcm` interleaved, `channels` 1 or 2. Constant bit rate in kbit/s.
std::vector<uint8_t> encode(const std::vector<int16_t>& pcm, int channels, int rate, int kbps = 192);

// Two cosines (440 Hz left, 660 Hz right) at a third of full scale, `frames`
// long: a whole number of periods per second, so a one-second loop is seamless.
std::vector<int16_t> twoTones(size_t frames, int rate);

// A 440 Hz sine at a third of full scale, mono, `frames` long.
std::vector<int16_t> monoTone(size_t frames, int rate);

} // namespace testmp3

// A small synthesizer: renders the song's notes with its own voices (drums from noise
// and swept sines, band-limited saws and pulses through simple filters), a feedback
// delay, and a final level stage. The piece is rendered as a loop: sound that rings on
// past the end continues at the start, so the file repeats without a seam.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/assetgen/song.h"

namespace assetgen {

constexpr int kSampleRate = 44100;

// One note of a voice, mono, at `rate` samples a second; `holdSamples` is how long the
// key is held, the result includes the release.
std::vector<float> renderVoice(Voice voice, double frequency, int holdSamples, float velocity, int rate,
                               uint32_t seed);

struct Rendering {
    std::vector<float> left, right; // kSampleRate * 172 frames each
    float peak = 0;                  // after levelling, of the larger channel
    double rmsDb = 0;                // whole piece
    double minWindowDb = 0, maxWindowDb = 0; // 2 s windows from the drop (17 s) to the outro (157 s)
};

Rendering renderSong(const Song& song);

inline double keyFrequency(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

} // namespace assetgen

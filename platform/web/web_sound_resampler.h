#pragma once
// Rate conversion of 16-bit stereo for the browser, where SDL's converter is
// not there: linear interpolation between neighbouring input frames, as a
// stream. The MP3 stream uses it for files at another rate than the mixer's
// (RateConverter), the Web Audio output for a context that does not run at
// the mixer's rate.
//
// Length: n input frames come out as about n * toRate / fromRate frames (the
// last input frame is held over to interpolate towards the next put, and
// comes out at flush()), so a stream keeps its duration at the new rate.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::web {

class StereoResampler {
public:
    // Both rates positive.
    StereoResampler(int fromRate, int toRate);

    void put(const int16_t* samples, size_t frames);
    // Up to `frames` frames at the target rate; returns how many there were.
    size_t get(int16_t* out, size_t frames);
    // The input has ended: its last frames can come out.
    void flush();
    void clear();

private:
    // Where the next output frame lies in input_, in input frames: 32.32 fixed point.
    uint64_t position_ = 0;
    uint64_t step_; // input frames per output frame, 32.32 fixed point
    std::vector<int16_t> input_; // stereo frames not yet passed over
    bool flushed_ = false;
};

} // namespace platform::web

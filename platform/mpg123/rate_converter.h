#pragma once
// What the libmpg123 stream needs of its port besides the decoder: a
// converter of 16-bit stereo from the file's rate to the mixer's, fed as the
// decoder gives samples and read as the mixer takes them. Each port that
// builds mp3_stream.cpp defines it (SDL's audio stream on the desktop, our
// own in the browser).

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

struct RateConverterImpl;

class RateConverter {
public:
    // nullptr when the converter cannot be made.
    static std::unique_ptr<RateConverter> make(int fromRate, int toRate);
    ~RateConverter();
    RateConverter(const RateConverter&) = delete;
    RateConverter& operator=(const RateConverter&) = delete;

    // Adds `frames` stereo frames at the source rate. False when the
    // converter cannot take them (out of memory).
    bool put(const int16_t* samples, size_t frames);
    // Takes up to `frames` converted frames; returns how many there were.
    size_t get(int16_t* out, size_t frames);
    // The input has ended: what the converter still holds becomes available.
    void flush();
    // Forgets everything put in and not yet taken.
    void clear();

private:
    explicit RateConverter(RateConverterImpl* impl) : impl_(impl) {}
    RateConverterImpl* impl_;
};

} // namespace platform

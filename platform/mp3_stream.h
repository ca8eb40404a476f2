#pragma once
// An MP3 file held in memory, decoded as it is read, to 16-bit stereo at the
// mixer's rate (other rates and mono are converted). Decoding is gapless: the
// encoder's delay and padding, as the LAME tag frame records them, are left
// out, so a stream that loops starts again with no gap.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

struct Mp3StreamImpl;

class Mp3Stream {
public:
    // nullptr when the bytes hold no decodable MP3 frame (`error` is then a
    // SoundError code). The stream keeps its share of the bytes.
    static std::unique_ptr<Mp3Stream> open(std::shared_ptr<const uint8_t[]> bytes, size_t size, int mixRate,
                                           bool loop, int& error);
    ~Mp3Stream();
    Mp3Stream(const Mp3Stream&) = delete;
    Mp3Stream& operator=(const Mp3Stream&) = delete;

    // Fills up to `frames` stereo frames. Returns fewer only at the end of a
    // stream that does not loop, or when a pass from the start decodes nothing
    // at all (damaged data): the stream has then ended for good. The work per
    // call is bounded by `frames`, so it is fit for the audio thread.
    size_t read(int16_t* out, size_t frames);

    // Back to the first sample.
    void rewind();

    bool ended() const;

private:
    explicit Mp3Stream(Mp3StreamImpl* impl) : impl_(impl) {}
    Mp3StreamImpl* impl_;
};

} // namespace platform

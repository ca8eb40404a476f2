// The MP3 stream's rate converter on SDL2's audio stream.

#include <SDL.h>

#include "platform/mpg123/rate_converter.h"

namespace platform {

namespace {

// One frame is two 16-bit samples, so frame counts are multiplied by this to get the byte counts
// SDL's stream works in.
constexpr int kBytesPerFrame = 4; // 16-bit stereo

} // namespace

struct RateConverterImpl {
    SDL_AudioStream* stream = nullptr;
    ~RateConverterImpl() { SDL_FreeAudioStream(stream); }
};

std::unique_ptr<RateConverter> RateConverter::make(int fromRate, int toRate)
{
    // Format and channel count are the same on both sides; only the rate changes.
    SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16SYS, 2, fromRate, AUDIO_S16SYS, 2, toRate);
    // When SDL cannot build the stream, nothing is allocated and the caller gets null.
    if (!stream)
        return nullptr;
    auto* impl = new RateConverterImpl;
    impl->stream = stream;
    return std::unique_ptr<RateConverter>(new RateConverter(impl));
}

RateConverter::~RateConverter() { delete impl_; }

bool RateConverter::put(const int16_t* samples, size_t frames)
{
    // True only when SDL took every byte.
    return SDL_AudioStreamPut(impl_->stream, samples, static_cast<int>(frames * kBytesPerFrame)) == 0;
}

size_t RateConverter::get(int16_t* out, size_t frames)
{
    const int got = SDL_AudioStreamGet(impl_->stream, out, static_cast<int>(frames * kBytesPerFrame));
    // SDL answers in bytes, or negative on error, which counts as 0 frames; 4096 bytes come back
    // as 1024 frames.
    return got > 0 ? static_cast<size_t>(got) / kBytesPerFrame : 0;
}

// Lets the input still held inside the stream come out through get, for the end of the data.
void RateConverter::flush() { SDL_AudioStreamFlush(impl_->stream); }

void RateConverter::clear() { SDL_AudioStreamClear(impl_->stream); }

} // namespace platform

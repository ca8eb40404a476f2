// Linear rate conversion, and the MP3 stream's RateConverter on it.

#include "platform/web/web_sound_resampler.h"

#include <algorithm>
#include <new>

#include "platform/mpg123/rate_converter.h"

namespace platform::web {

// step_ is input frames per output frame in 32.32 fixed point. For 44100 to 48000 it is (44100 <<
// 32) / 48000, about 0.919 * 2^32, so each output frame moves about 0.919 input frames along. The
// division truncates.
StereoResampler::StereoResampler(int fromRate, int toRate)
    : step_((static_cast<uint64_t>(fromRate) << 32) / static_cast<uint64_t>(toRate))
{
}

void StereoResampler::put(const int16_t* samples, size_t frames)
{
    // Frames are interleaved left and right, so 2 * frames values are appended. The insert can
    // throw std::bad_alloc, which RateConverter::put turns into false.
    input_.insert(input_.end(), samples, samples + 2 * frames);
    // New input cancels an earlier flush(), so the new last frame is held back again until the
    // next flush().
    flushed_ = false;
}

size_t StereoResampler::get(int16_t* out, size_t frames)
{
    const size_t available = input_.size() / 2;
    size_t done = 0;
    while (done < frames) {
        // The integer part of position_ picks the left neighbour frame; the low 32 bits weigh the
        // step towards the right one.
        const size_t at = static_cast<size_t>(position_ >> 32);
        const int64_t fraction = static_cast<int64_t>(position_ & 0xFFFFFFFFu);
        // Interpolation needs the frame after `at`. Unflushed, output stops one frame early, so
        // that a later put() can supply that neighbour.
        if (at + 1 < available) {
            for (size_t side = 0; side < 2; ++side) {
                const int64_t a = input_[2 * at + side];
                const int64_t b = input_[2 * (at + 1) + side];
                // |b - a| < 2^16 and fraction < 2^32: the product fits in 64 bits.
                out[2 * done + side] = static_cast<int16_t>(a + (((b - a) * fraction) >> 32));
            }
        } else if (flushed_ && at < available) {
            // Nothing follows the last frame: it is held.
            out[2 * done] = input_[2 * at];
            out[2 * done + 1] = input_[2 * at + 1];
        } else {
            break;
        }
        position_ += step_;
        ++done;
    }
    // Frames wholly passed over go; the one the next output starts from stays.
    const size_t at = static_cast<size_t>(position_ >> 32);
    // Drops the frames before `at`. Unflushed, the last frame is always kept. With 10 frames and
    // position 9.3, 9 frames go and position becomes 0.3. Once flushed, the whole input may go.
    const size_t drop = std::min(at, flushed_ ? available : (available > 0 ? available - 1 : 0));
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(2 * drop));
    // Rebases position_ so it keeps pointing at the same frame after the erase.
    position_ -= static_cast<uint64_t>(drop) << 32;
    return done;
}

void StereoResampler::flush() { flushed_ = true; }

void StereoResampler::clear()
{
    input_.clear();
    position_ = 0;
    flushed_ = false;
}

} // namespace platform::web

namespace platform {

struct RateConverterImpl {
    web::StereoResampler resampler;
};

std::unique_ptr<RateConverter> RateConverter::make(int fromRate, int toRate)
{
    // Also keeps toRate from reaching the division in StereoResampler's constructor as zero.
    if (fromRate <= 0 || toRate <= 0)
        return nullptr;
    return std::unique_ptr<RateConverter>(new RateConverter(new RateConverterImpl{web::StereoResampler(fromRate, toRate)}));
}

RateConverter::~RateConverter() { delete impl_; }

bool RateConverter::put(const int16_t* samples, size_t frames)
{
    try {
        impl_->resampler.put(samples, frames);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Returns fewer than `frames` when the buffered input runs short; the rest waits for put() or
// flush().
size_t RateConverter::get(int16_t* out, size_t frames) { return impl_->resampler.get(out, frames); }

void RateConverter::flush() { impl_->resampler.flush(); }

void RateConverter::clear() { impl_->resampler.clear(); }

} // namespace platform

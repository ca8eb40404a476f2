#include "platform/mp3_stream.h"

#include <mpg123.h>

#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/mpg123/rate_converter.h"
#include "platform/sound.h"

namespace platform {

namespace {

constexpr int kBytesPerFrame = 4; // 16-bit stereo
// mpg123_read calls that may give nothing in a row (a new format, skipped
// junk) before the pass counts as ended: a guard against a decoder that
// stalls without saying so.
constexpr int kMaxIdleReads = 64;
// Passes (the data decoded from the start to its end) that one read may go
// through. A loop of a single MP3 frame gives about 1100 sample frames a pass,
// so a read of 4096 needs four; more than this means a pass gives almost
// nothing, and the read returns with what it has rather than spin.
constexpr int kMaxPassesPerRead = 8;
// Whole passes in a row that give the caller nothing: the data decodes to no
// audible sample (a damaged tag frame, frames the gapless trim removes), so
// looping it would go on for ever. The stream ends.
constexpr int kMaxBarrenPasses = 2;

} // namespace

struct Mp3StreamImpl {
    std::shared_ptr<const uint8_t[]> bytes;
    size_t size = 0;
    size_t pos = 0; // the decoder's read position in bytes
    mpg123_handle* decoder = nullptr;
    int mixRate = 0;
    bool loop = false;
    long decodedRate = 0;
    std::unique_ptr<RateConverter> converter; // only when the file's rate is not the mixer's
    uint64_t framesThisPass = 0;          // decoded since the last start from the beginning
    uint64_t deliveredThisPass = 0;       // handed to the caller since then
    int barrenPasses = 0;                 // passes in a row that handed the caller nothing
    int passesThisRead = 0;
    bool ended = false;
    int16_t decodeBuffer[4096];

    ~Mp3StreamImpl()
    {
        if (decoder)
            mpg123_delete(decoder);
    }

    bool updateFormat();
    void endPass();
};

namespace {

mpg123_ssize_t readBytes(void* handle, void* buffer, size_t count)
{
    auto* s = static_cast<Mp3StreamImpl*>(handle);
    const size_t n = std::min(count, s->size - s->pos);
    std::copy_n(s->bytes.get() + s->pos, n, static_cast<uint8_t*>(buffer));
    s->pos += n;
    return static_cast<mpg123_ssize_t>(n);
}

off_t seekBytes(void* handle, off_t offset, int whence)
{
    auto* s = static_cast<Mp3StreamImpl*>(handle);
    off_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<off_t>(s->pos);
    else if (whence == SEEK_END)
        base = static_cast<off_t>(s->size);
    else if (whence != SEEK_SET)
        return -1;
    if ((offset < 0 && -offset > base) || (offset > 0 && offset > static_cast<off_t>(s->size) - base))
        return -1;
    s->pos = static_cast<size_t>(base + offset);
    return static_cast<off_t>(s->pos);
}

void initDecoderLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

} // namespace

// Sets up conversion for the format the decoder now gives (always 16-bit
// stereo; only the rate may differ from the mixer's).
bool Mp3StreamImpl::updateFormat()
{
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(decoder, &rate, &channels, &encoding) != MPG123_OK || channels != 2 ||
        encoding != MPG123_ENC_SIGNED_16)
        return false;
    if (rate == decodedRate && (converter != nullptr) == (rate != mixRate))
        return true;
    decodedRate = rate;
    converter.reset();
    if (rate != mixRate) {
        converter = RateConverter::make(static_cast<int>(rate), mixRate);
        if (!converter)
            return false;
    }
    return true;
}

// The decoder has reached the end of the data (or data it cannot decode).
void Mp3StreamImpl::endPass()
{
    // A pass that gave nothing would give nothing again: stop rather than spin.
    barrenPasses = deliveredThisPass > 0 ? 0 : barrenPasses + 1;
    ++passesThisRead;
    if (loop && framesThisPass > 0 && barrenPasses < kMaxBarrenPasses && mpg123_seek(decoder, 0, SEEK_SET) >= 0) {
        framesThisPass = 0;
        deliveredThisPass = 0;
        return;
    }
    ended = true;
    if (converter)
        converter->flush(); // what it still holds is played out
}

std::unique_ptr<Mp3Stream> Mp3Stream::open(std::shared_ptr<const uint8_t[]> bytes, size_t size, int mixRate,
                                           bool loop, int& error)
{
    initDecoderLibrary();
    error = kSoundUnknownFormat;
    if (!bytes || size == 0)
        return nullptr;
    auto impl = std::make_unique<Mp3StreamImpl>();
    impl->bytes = std::move(bytes);
    impl->size = size;
    impl->mixRate = mixRate;
    impl->loop = loop;
    int result = MPG123_OK;
    impl->decoder = mpg123_new(nullptr, &result);
    if (!impl->decoder) {
        error = kSoundOutOfMemory;
        return nullptr;
    }
    mpg123_handle* decoder = impl->decoder;
    // ADD_FLAGS, not FLAGS: setting the flags outright would drop gapless decoding.
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_FORCE_STEREO | MPG123_QUIET, 0);
    mpg123_format_none(decoder);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(decoder, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_replace_reader_handle(decoder, readBytes, seekBytes, nullptr) != MPG123_OK ||
        mpg123_open_handle(decoder, impl.get()) != MPG123_OK)
        return nullptr;
    if (!impl->updateFormat())
        return nullptr;

    // A header alone proves little: the data must decode to samples.
    size_t decoded = 0;
    for (int reads = 0; decoded == 0 && reads < kMaxIdleReads; ++reads) {
        result = mpg123_read(decoder, impl->decodeBuffer, sizeof impl->decodeBuffer, &decoded);
        if (result == MPG123_NEW_FORMAT && !impl->updateFormat())
            return nullptr;
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
            break;
    }
    if (decoded == 0 || mpg123_seek(decoder, 0, SEEK_SET) < 0)
        return nullptr;
    error = kSoundOk;
    return std::unique_ptr<Mp3Stream>(new Mp3Stream(impl.release()));
}

Mp3Stream::~Mp3Stream() { delete impl_; }

size_t Mp3Stream::read(int16_t* out, size_t frames)
{
    Mp3StreamImpl& s = *impl_;
    size_t filled = 0;
    int idleReads = 0;
    s.passesThisRead = 0;
    while (filled < frames) {
        if (s.converter) {
            const size_t got = s.converter->get(out + 2 * filled, frames - filled);
            filled += got;
            s.deliveredThisPass += got;
            if (filled == frames)
                break;
        }
        if (s.ended || s.passesThisRead >= kMaxPassesPerRead)
            break;

        size_t done = 0;
        int result;
        if (s.converter) {
            result = mpg123_read(s.decoder, s.decodeBuffer, sizeof s.decodeBuffer, &done);
            if (done > 0 && !s.converter->put(s.decodeBuffer, done / kBytesPerFrame))
                result = MPG123_ERR;
        } else {
            result = mpg123_read(s.decoder, out + 2 * filled, (frames - filled) * kBytesPerFrame, &done);
            filled += done / kBytesPerFrame;
            s.deliveredThisPass += done / kBytesPerFrame;
        }
        s.framesThisPass += done / kBytesPerFrame;
        idleReads = done > 0 ? 0 : idleReads + 1;

        if (result == MPG123_NEW_FORMAT) {
            if (!s.updateFormat())
                s.ended = true;
        } else if (result != MPG123_OK || idleReads >= kMaxIdleReads) {
            idleReads = 0;
            s.endPass();
        }
    }
    return filled;
}

void Mp3Stream::rewind()
{
    Mp3StreamImpl& s = *impl_;
    if (s.converter)
        s.converter->clear();
    s.ended = mpg123_seek(s.decoder, 0, SEEK_SET) < 0;
    s.framesThisPass = 0;
    s.deliveredThisPass = 0;
    s.barrenPasses = 0;
}

bool Mp3Stream::ended() const { return impl_->ended; }

} // namespace platform

// Mp3Stream on the system's MPEG Layer-3 codec (the Audio Compression
// Manager). The codec takes frames and gives samples, nothing more: finding
// the frames, leaving out the tag frame, trimming the encoder delay and
// padding, looping, and converting the rate and mono are ours.

#include "platform/mp3_stream.h"

#include <windows.h>
#include <mmreg.h>
#include <msacm.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/mp3_frame_index.h"
#include "platform/sound.h"

namespace platform {

namespace {

// The largest Layer III frame: 144 * 320000 / 32000 + 1 padding byte.
constexpr size_t kMaxFrameBytes = 1441;
// Input room: a frame the codec left part of, plus the next one.
constexpr size_t kSourceBytes = 4 * kMaxFrameBytes;
// Output room: the codec may hold a frame back and give two at once; four
// MPEG-1 frames of 16-bit stereo leave a margin.
constexpr size_t kDecodedBytes = 4 * 1152 * 2 * 2;
// Conversions in a row that give nothing before the pass counts as ended: a
// guard against data the codec takes without a sound (damaged frames), so a
// read stays bounded however long the file.
constexpr int kMaxIdleConverts = 64;
// Passes that one read may go through, and whole passes in a row that give
// the caller nothing before the stream ends: as the Linux decoder has them.
constexpr int kMaxPassesPerRead = 8;
constexpr int kMaxBarrenPasses = 2;
// Rate conversion: positions between input frames in 1/2^32.
constexpr uint64_t kOne = uint64_t{1} << 32;

struct Frame {
    int16_t left = 0;
    int16_t right = 0;
};

} // namespace

struct Mp3StreamImpl {
    std::shared_ptr<const uint8_t[]> bytes;
    formats::Mp3FrameIndex index;
    int mixRate = 0;
    bool loop = false;
    int64_t skip = 0; // decoded samples a pass drops at its start
    int64_t keep = -1; // and keeps after them (-1: all)

    HACMSTREAM codec = nullptr;
    ACMSTREAMHEADER header{};
    bool prepared = false;
    std::vector<uint8_t> source;  // kSourceBytes
    std::vector<uint8_t> decoded; // kDecodedBytes
    size_t sourceFill = 0;        // bytes the codec has still to take
    size_t nextFrame = 0;         // the next frame of the index to give the codec
    bool flushed = false;         // the pass's last conversion is done
    bool restartCodec = true;     // the next conversion starts a new stream

    // Samples kept from the codec, as stereo at the file's rate, waiting for
    // the caller; the codec is asked for more only once they are all taken.
    std::vector<Frame> pending;
    size_t pendingPos = 0;
    size_t pendingEnd = 0;
    // Rate conversion by linear interpolation between `a` and `b`, `position`
    // past `a`; it runs on across the loop, so the seam is not heard.
    Frame a, b;
    uint64_t position = 2 * kOne; // the first two frames are taken before the first output
    uint64_t step = kOne;

    int64_t decodedThisPass = 0;   // samples from the codec since the pass started
    int64_t keptThisPass = 0;      // of them, kept for the caller
    int barrenPasses = 0;
    int passesThisRead = 0;
    bool ended = false;

    ~Mp3StreamImpl()
    {
        if (prepared) {
            header.cbSrcLength = static_cast<DWORD>(source.size());
            header.cbDstLength = static_cast<DWORD>(decoded.size());
            acmStreamUnprepareHeader(codec, &header, 0);
        }
        if (codec)
            acmStreamClose(codec, 0);
    }

    bool openCodec();
    bool decodeMore();
    void keepDecoded(size_t frames);
    void startPass();
    void endPass();
    void restart();
    size_t deliver(int16_t* out, size_t frames);
};

bool Mp3StreamImpl::openCodec()
{
    const formats::Mp3FrameHeader& format = index.format;
    formats::Mp3FrameHeader first;
    const uint8_t* firstFrame = bytes.get() + index.frames.front().offset;
    if (!formats::parseMp3FrameHeader(firstFrame, index.frames.front().size, first))
        return false;
    MPEGLAYER3WAVEFORMAT mp3{};
    mp3.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    mp3.wfx.nChannels = static_cast<WORD>(format.channels);
    mp3.wfx.nSamplesPerSec = static_cast<DWORD>(format.sampleRate);
    mp3.wfx.nAvgBytesPerSec = static_cast<DWORD>(first.bitrate / 8);
    mp3.wfx.nBlockAlign = 1;
    mp3.wfx.wBitsPerSample = 0;
    mp3.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
    mp3.wID = MPEGLAYER3_ID_MPEG;
    mp3.fdwFlags = MPEGLAYER3_FLAG_PADDING_OFF;
    mp3.nBlockSize = static_cast<WORD>(first.size);
    mp3.nFramesPerBlock = 1;
    mp3.nCodecDelay = 0;

    WAVEFORMATEX pcm{};
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    pcm.nChannels = static_cast<WORD>(format.channels);
    pcm.nSamplesPerSec = static_cast<DWORD>(format.sampleRate);
    pcm.wBitsPerSample = 16;
    pcm.nBlockAlign = static_cast<WORD>(2 * format.channels);
    pcm.nAvgBytesPerSec = pcm.nSamplesPerSec * pcm.nBlockAlign;

    // No ACM_STREAMOPENF_ASYNC: every conversion is done when the call returns.
    if (acmStreamOpen(&codec, nullptr, &mp3.wfx, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != 0) {
        codec = nullptr;
        if (acmStreamOpen(&codec, nullptr, &mp3.wfx, &pcm, nullptr, 0, 0, 0) != 0) {
            codec = nullptr;
            return false;
        }
    }
    source.assign(kSourceBytes, 0);
    decoded.assign(kDecodedBytes, 0);
    header.cbStruct = sizeof header;
    header.pbSrc = source.data();
    header.cbSrcLength = static_cast<DWORD>(source.size());
    header.pbDst = decoded.data();
    header.cbDstLength = static_cast<DWORD>(decoded.size());
    prepared = acmStreamPrepareHeader(codec, &header, 0) == 0;
    pending.assign(decoded.size() / 2, Frame{}); // the most one conversion gives: mono samples
    return prepared;
}

// Gives the codec the next frame (or, past the last, the end of the stream)
// and keeps what comes out. False when the pass has nothing more to give:
// every frame converted, the kept samples complete, or the codec refused.
bool Mp3StreamImpl::decodeMore()
{
    if (keep >= 0 && keptThisPass >= keep)
        return false; // what follows is the encoder's padding
    DWORD flags = 0;
    if (nextFrame < index.frames.size()) {
        const formats::Mp3Frame& frame = index.frames[nextFrame];
        if (sourceFill + frame.size <= source.size()) {
            std::memcpy(source.data() + sourceFill, bytes.get() + frame.offset, frame.size);
            sourceFill += frame.size;
            ++nextFrame;
        }
        if (restartCodec)
            flags |= ACM_STREAMCONVERTF_START; // forget the last pass's state
    } else if (!flushed) {
        flags |= ACM_STREAMCONVERTF_END; // what the codec still holds comes out
        flushed = true;
    } else {
        return false;
    }
    header.cbSrcLength = static_cast<DWORD>(sourceFill);
    header.cbDstLength = static_cast<DWORD>(decoded.size());
    header.cbSrcLengthUsed = 0;
    header.cbDstLengthUsed = 0;
    if (acmStreamConvert(codec, &header, flags) != 0)
        return false;
    restartCodec = false;
    const size_t used = std::min<size_t>(header.cbSrcLengthUsed, sourceFill);
    std::memmove(source.data(), source.data() + used, sourceFill - used);
    sourceFill -= used;
    const size_t bytesOut = std::min<size_t>(header.cbDstLengthUsed, decoded.size());
    keepDecoded(bytesOut / (2 * static_cast<size_t>(index.format.channels)));
    return true;
}

// Moves the codec's output of `frames` sample frames to `pending` as stereo,
// leaving out what falls before `skip` or after `skip + keep`.
void Mp3StreamImpl::keepDecoded(size_t frames)
{
    const int64_t begin = decodedThisPass;
    decodedThisPass += static_cast<int64_t>(frames);
    const int64_t from = std::max(begin, skip);
    const int64_t to = keep < 0 ? decodedThisPass : std::min(decodedThisPass, skip + keep);
    pendingPos = pendingEnd = 0;
    if (from >= to)
        return;
    const auto* samples = reinterpret_cast<const int16_t*>(decoded.data());
    const size_t channels = static_cast<size_t>(index.format.channels);
    for (auto i = static_cast<size_t>(from - begin); i < static_cast<size_t>(to - begin); ++i)
        pending[pendingEnd++] = Frame{samples[i * channels], samples[i * channels + channels - 1]};
    keptThisPass += to - from;
}

void Mp3StreamImpl::startPass()
{
    nextFrame = 0;
    sourceFill = 0;
    flushed = false;
    restartCodec = true;
    decodedThisPass = 0;
    keptThisPass = 0;
}

// The pass has given all it will (or the data decodes no further).
void Mp3StreamImpl::endPass()
{
    // A pass that gave nothing would give nothing again: stop rather than spin.
    barrenPasses = keptThisPass > 0 ? 0 : barrenPasses + 1;
    ++passesThisRead;
    if (loop && decodedThisPass > 0 && barrenPasses < kMaxBarrenPasses) {
        startPass();
        return;
    }
    ended = true;
}

void Mp3StreamImpl::restart()
{
    startPass();
    pendingPos = pendingEnd = 0;
    a = b = Frame{};
    position = 2 * kOne;
    barrenPasses = 0;
    ended = false;
}

// Hands waiting samples to the caller at the mixer's rate.
size_t Mp3StreamImpl::deliver(int16_t* out, size_t frames)
{
    size_t n = 0;
    if (step == kOne) {
        n = std::min(frames, pendingEnd - pendingPos);
        for (size_t i = 0; i < n; ++i) {
            out[2 * i] = pending[pendingPos + i].left;
            out[2 * i + 1] = pending[pendingPos + i].right;
        }
        pendingPos += n;
        return n;
    }
    while (n < frames) {
        while (position >= kOne) {
            if (pendingPos == pendingEnd)
                return n;
            a = b;
            b = pending[pendingPos++];
            position -= kOne;
        }
        const int64_t fraction = static_cast<int64_t>(position >> 16); // 0 .. 65535
        out[2 * n] = static_cast<int16_t>(a.left + ((b.left - a.left) * fraction >> 16));
        out[2 * n + 1] = static_cast<int16_t>(a.right + ((b.right - a.right) * fraction >> 16));
        ++n;
        position += step;
    }
    return n;
}

std::unique_ptr<Mp3Stream> Mp3Stream::open(std::shared_ptr<const uint8_t[]> bytes, size_t size, int mixRate,
                                           bool loop, int& error)
{
    error = kSoundUnknownFormat;
    if (!bytes || size == 0 || mixRate <= 0)
        return nullptr;
    try {
        auto impl = std::make_unique<Mp3StreamImpl>();
        impl->bytes = std::move(bytes);
        impl->mixRate = mixRate;
        impl->loop = loop;
        if (!formats::indexMp3Frames(impl->bytes.get(), size, impl->index) || !impl->openCodec())
            return nullptr;
        impl->step = (static_cast<uint64_t>(impl->index.format.sampleRate) << 32) / static_cast<uint64_t>(mixRate);

        // A header alone proves little: the data must decode to samples
        // (before any trim, which a damaged tag may make take everything).
        for (int i = 0; i < kMaxIdleConverts && impl->decodedThisPass == 0; ++i) {
            if (!impl->decodeMore())
                break;
        }
        if (impl->decodedThisPass == 0)
            return nullptr;
        impl->skip = impl->index.skipSamples();
        impl->keep = impl->index.keepSamples();
        impl->restart();
        error = kSoundOk;
        return std::unique_ptr<Mp3Stream>(new Mp3Stream(impl.release()));
    } catch (const std::bad_alloc&) {
        error = kSoundOutOfMemory;
        return nullptr;
    }
}

Mp3Stream::~Mp3Stream() { delete impl_; }

size_t Mp3Stream::read(int16_t* out, size_t frames)
{
    Mp3StreamImpl& s = *impl_;
    size_t filled = 0;
    int idleConverts = 0;
    s.passesThisRead = 0;
    while (filled < frames) {
        filled += s.deliver(out + 2 * filled, frames - filled);
        if (filled == frames || s.ended || s.passesThisRead >= kMaxPassesPerRead)
            break;
        const int64_t before = s.decodedThisPass;
        const bool more = s.decodeMore();
        idleConverts = s.decodedThisPass > before ? 0 : idleConverts + 1;
        if (!more || idleConverts >= kMaxIdleConverts) {
            idleConverts = 0;
            s.endPass();
        }
    }
    return filled;
}

void Mp3Stream::rewind() { impl_->restart(); }

bool Mp3Stream::ended() const { return impl_->ended; }

} // namespace platform

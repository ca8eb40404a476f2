#include "formats/mp3_frame_index.h"

#include <algorithm>
#include <cstring>

namespace formats {

namespace {

// Layer III bitrates in kbit/s by index (0 is free format, 15 is invalid).
constexpr int kBitratesMpeg1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
constexpr int kBitratesMpeg2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
constexpr int kRatesMpeg1[3] = {44100, 48000, 32000};

uint32_t readBe32(const uint8_t* p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

bool sameFormat(const Mp3FrameHeader& a, const Mp3FrameHeader& b)
{
    return a.version == b.version && a.sampleRate == b.sampleRate && a.channels == b.channels;
}

// A header of the first frame's format whose frame fits in [at, end).
bool frameAt(const uint8_t* bytes, size_t at, size_t end, const Mp3FrameHeader& format, Mp3FrameHeader& header)
{
    return parseMp3FrameHeader(bytes + at, end - at, header) && sameFormat(header, format) &&
           header.size <= end - at;
}

// Where a search for frames starts: a header whose frame fits and is followed
// by another of its format, or ends the data.
bool confirmedFrameAt(const uint8_t* bytes, size_t at, size_t end, Mp3FrameHeader& header)
{
    if (!parseMp3FrameHeader(bytes + at, end - at, header) || header.size > end - at)
        return false;
    const size_t next = at + header.size;
    Mp3FrameHeader following;
    return next == end || frameAt(bytes, next, end, header, following);
}

// Bytes of the ID3v2 tag at the start, 0 when there is none.
size_t id3v2Size(const uint8_t* bytes, size_t size)
{
    if (size < 10 || std::memcmp(bytes, "ID3", 3) != 0 || bytes[3] == 0xFF || bytes[4] == 0xFF)
        return 0;
    uint32_t body = 0;
    for (int i = 6; i < 10; ++i) {
        if (bytes[i] & 0x80)
            return 0; // not a size of 7-bit bytes: no tag
        body = body << 7 | bytes[i];
    }
    const size_t total = size_t{10} + body + ((bytes[5] & 0x10) ? 10 : 0);
    return std::min(total, size);
}

// Reads the Xing/Info tag with its encoder extension, when `frame` is one.
bool readTagFrame(const uint8_t* frame, const Mp3FrameHeader& header, Mp3FrameIndex& index)
{
    // The side information's size decides where the tag starts.
    const size_t sideInfo = header.version == 1 ? (header.channels == 2 ? 32 : 17) : (header.channels == 2 ? 17 : 9);
    size_t at = 4 + sideInfo;
    const size_t end = header.size;
    if (end < at + 8 || (std::memcmp(frame + at, "Xing", 4) != 0 && std::memcmp(frame + at, "Info", 4) != 0))
        return false;
    const uint32_t flags = readBe32(frame + at + 4);
    at += 8;
    if (flags & 1) {
        if (end < at + 4)
            return true;
        index.tagFrames = readBe32(frame + at);
        at += 4;
    }
    at += (flags & 2) ? 4 : 0;   // byte count
    at += (flags & 4) ? 100 : 0; // seek table
    at += (flags & 8) ? 4 : 0;   // quality
    // The encoder extension: name, then delay and padding 21 bytes on.
    if (end < at + 24)
        return true;
    const uint8_t* extension = frame + at;
    const bool known = std::memcmp(extension, "LAME", 4) == 0 || std::memcmp(extension, "Lavf", 4) == 0 ||
                       std::memcmp(extension, "Lavc", 4) == 0;
    if (known) {
        index.gapless = true;
        index.encoderDelay = extension[21] << 4 | extension[22] >> 4;
        index.encoderPadding = (extension[22] & 0x0F) << 8 | extension[23];
    }
    return true;
}

} // namespace

bool parseMp3FrameHeader(const uint8_t* bytes, size_t size, Mp3FrameHeader& header)
{
    if (size < 4)
        return false;
    const uint32_t h = readBe32(bytes);
    const uint32_t version = h >> 19 & 3, layer = h >> 17 & 3, bitrateIndex = h >> 12 & 15, rateIndex = h >> 10 & 3;
    if ((h >> 21) != 0x7FF || version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 ||
        rateIndex == 3)
        return false;
    header.version = version == 3 ? 1 : version == 2 ? 2 : 25;
    const bool mpeg1 = header.version == 1;
    header.bitrate = (mpeg1 ? kBitratesMpeg1 : kBitratesMpeg2)[bitrateIndex] * 1000;
    // MPEG-2 halves the MPEG-1 rates, MPEG-2.5 quarters them.
    header.sampleRate = kRatesMpeg1[rateIndex] / (mpeg1 ? 1 : header.version == 2 ? 2 : 4);
    header.channels = (h >> 6 & 3) == 3 ? 1 : 2;
    header.samplesPerFrame = mpeg1 ? 1152 : 576;
    const uint32_t padding = h >> 9 & 1;
    header.size = static_cast<uint32_t>((mpeg1 ? 144 : 72) * header.bitrate / header.sampleRate) + padding;
    return true;
}

int64_t Mp3FrameIndex::skipSamples() const { return gapless ? int64_t{encoderDelay} + kMp3DecoderDelay : 0; }

int64_t Mp3FrameIndex::keepSamples() const
{
    if (!gapless)
        return -1;
    const int64_t count = tagFrames >= 0 ? tagFrames : static_cast<int64_t>(frames.size());
    return std::max<int64_t>(0, count * format.samplesPerFrame - encoderDelay - encoderPadding);
}

bool indexMp3Frames(const uint8_t* bytes, size_t size, Mp3FrameIndex& index)
{
    index = Mp3FrameIndex{};
    if (!bytes)
        return false;
    // Frame offsets are 32-bit: a longer buffer is read to 4 GiB.
    const size_t end = std::min<size_t>(size, UINT32_MAX);
    size_t at = id3v2Size(bytes, end);
    bool inStep = false; // the previous frame ended at `at`
    bool first = true;
    Mp3FrameHeader header;
    while (at + 4 <= end) {
        const bool found = first ? confirmedFrameAt(bytes, at, end, header)
                           : inStep ? frameAt(bytes, at, end, index.format, header)
                                    : confirmedFrameAt(bytes, at, end, header) && sameFormat(header, index.format);
        if (!found) {
            inStep = false;
            ++at;
            continue;
        }
        if (first) {
            first = false;
            index.format = header;
            if (readTagFrame(bytes + at, header, index)) {
                at += header.size;
                inStep = true;
                continue;
            }
        }
        index.frames.push_back({static_cast<uint32_t>(at), header.size});
        at += header.size;
        inStep = true;
    }
    return !index.frames.empty();
}

} // namespace formats

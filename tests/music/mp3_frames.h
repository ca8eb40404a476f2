#pragma once
// MP3 frames made by hand, without an encoder, for the frame index and for
// streams whose tag frame says something no encoder would write. Header-only:
// the tests of every system use it.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "formats/mp3_frame_index.h"

namespace mp3frames {

// A Layer III frame of zeros after its header: MPEG-1, 128 kbit/s, no CRC.
// rateBits picks 44100 (0) or 48000 (1) Hz.
inline std::vector<uint8_t> frame(bool mono = false, int rateBits = 0)
{
    const uint8_t third = static_cast<uint8_t>(0x90 | rateBits << 2);
    const uint8_t head[4] = {0xFF, 0xFB, third, static_cast<uint8_t>(mono ? 0xC0 : 0x00)};
    formats::Mp3FrameHeader header;
    if (!formats::parseMp3FrameHeader(head, 4, header))
        return {};
    std::vector<uint8_t> bytes(header.size, 0);
    std::copy(head, head + 4, bytes.begin());
    return bytes;
}

// The encoder's tag frame: Info with a frame count, byte count, seek table
// and quality, then the encoder extension with delay and padding.
inline std::vector<uint8_t> tagFrame(uint32_t frames, int delay, int padding)
{
    auto bytes = frame();
    size_t at = 36;
    std::memcpy(&bytes[at], "Info", 4);
    bytes[at + 7] = 0x0F;
    for (int i = 0; i < 4; ++i)
        bytes[at + 8 + i] = static_cast<uint8_t>(frames >> (24 - 8 * i));
    at += 8 + 4 + 4 + 100 + 4;
    std::memcpy(&bytes[at], "LAME3.100", 9);
    bytes[at + 21] = static_cast<uint8_t>(delay >> 4);
    bytes[at + 22] = static_cast<uint8_t>((delay & 15) << 4 | padding >> 8);
    bytes[at + 23] = static_cast<uint8_t>(padding);
    return bytes;
}

inline std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace mp3frames

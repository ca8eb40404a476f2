#include "archive/crc32.h"

namespace {

// Sixteen tables for reading sixteen bytes per step: slice[k][b] is the
// register contribution of byte b followed by k zero bytes. Same result as
// the byte-wise loop; the sixteen lookups of a step are independent, so they
// overlap where the byte-wise loop waits on each one (16 KiB of tables stay
// in the first-level cache).
constexpr int kSliceCount = 16;
constexpr std::array<std::array<uint32_t, 256>, kSliceCount> makeSlices()
{
    std::array<std::array<uint32_t, 256>, kSliceCount> s{};
    s[0] = crcTable;
    for (int k = 1; k < kSliceCount; ++k)
        for (int b = 0; b < 256; ++b)
            s[k][b] = (s[k - 1][b] >> 8) ^ crcTable[s[k - 1][b] & 0xFF];
    return s;
}

constexpr std::array<std::array<uint32_t, 256>, kSliceCount> kSlices = makeSlices();

} // namespace

uint32_t crc32Update(uint32_t crc, const void* bytes, size_t count)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    while (count >= 16) {
        uint32_t lo = crc ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        crc = kSlices[15][lo & 0xFF] ^ kSlices[14][(lo >> 8) & 0xFF] ^ kSlices[13][(lo >> 16) & 0xFF] ^
              kSlices[12][lo >> 24];
        for (int k = 4; k < 16; ++k)
            crc ^= kSlices[15 - k][p[k]];
        p += 16;
        count -= 16;
    }
    while (count--)
        crc = crcTable[(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}

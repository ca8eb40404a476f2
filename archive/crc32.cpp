#include "archive/crc32.h"

namespace {

// Eight tables for reading eight bytes per step: slice[k][b] is the register
// contribution of byte b followed by k zero bytes. Same result as the
// byte-wise loop, about five times faster on the multi-megabyte members.
constexpr std::array<std::array<uint32_t, 256>, 8> makeSlices()
{
    std::array<std::array<uint32_t, 256>, 8> s{};
    s[0] = crcTable;
    for (int k = 1; k < 8; ++k)
        for (int b = 0; b < 256; ++b)
            s[k][b] = (s[k - 1][b] >> 8) ^ crcTable[s[k - 1][b] & 0xFF];
    return s;
}

constexpr std::array<std::array<uint32_t, 256>, 8> kSlices = makeSlices();

} // namespace

uint32_t crc32Update(uint32_t crc, const void* bytes, size_t count)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    while (count >= 8) {
        uint32_t lo = crc ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        crc = kSlices[7][lo & 0xFF] ^ kSlices[6][(lo >> 8) & 0xFF] ^ kSlices[5][(lo >> 16) & 0xFF] ^
              kSlices[4][lo >> 24] ^ kSlices[3][p[4]] ^ kSlices[2][p[5]] ^ kSlices[1][p[6]] ^ kSlices[0][p[7]];
        p += 8;
        count -= 8;
    }
    while (count--)
        crc = crcTable[(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}

#include "archive/crc32.h"

#include <array>

namespace {

constexpr uint32_t crcEntry(uint32_t i)
{
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit)
        c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    return c;
}

constexpr std::array<uint32_t, 256> makeTable()
{
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i)
        t[i] = crcEntry(i);
    return t;
}

constexpr std::array<uint32_t, 256> kTable = makeTable();

// Eight tables for reading eight bytes per step: slice[k][b] is the register
// contribution of byte b followed by k zero bytes. Same result as the
// byte-wise loop, about five times faster on the multi-megabyte members.
constexpr std::array<std::array<uint32_t, 256>, 8> makeSlices()
{
    std::array<std::array<uint32_t, 256>, 8> s{};
    s[0] = kTable;
    for (int k = 1; k < 8; ++k)
        for (int b = 0; b < 256; ++b)
            s[k][b] = (s[k - 1][b] >> 8) ^ kTable[s[k - 1][b] & 0xFF];
    return s;
}

constexpr std::array<std::array<uint32_t, 256>, 8> kSlices = makeSlices();

} // namespace

uint32_t crcTable[256] = {
#define CRC_ROW(r) kTable[r], kTable[r + 1], kTable[r + 2], kTable[r + 3], kTable[r + 4], kTable[r + 5], \
                   kTable[r + 6], kTable[r + 7]
    CRC_ROW(0),   CRC_ROW(8),   CRC_ROW(16),  CRC_ROW(24),  CRC_ROW(32),  CRC_ROW(40),  CRC_ROW(48),
    CRC_ROW(56),  CRC_ROW(64),  CRC_ROW(72),  CRC_ROW(80),  CRC_ROW(88),  CRC_ROW(96),  CRC_ROW(104),
    CRC_ROW(112), CRC_ROW(120), CRC_ROW(128), CRC_ROW(136), CRC_ROW(144), CRC_ROW(152), CRC_ROW(160),
    CRC_ROW(168), CRC_ROW(176), CRC_ROW(184), CRC_ROW(192), CRC_ROW(200), CRC_ROW(208), CRC_ROW(216),
    CRC_ROW(224), CRC_ROW(232), CRC_ROW(240), CRC_ROW(248),
#undef CRC_ROW
};

void initCrcTable()
{
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        crcTable[i] = c;
    }
}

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

#pragma once
// CRC-32 of the archive format: the reflected CRC of IEEE 802.3 (polynomial
// 0xEDB88320). A member's check value is crc32Update(0xFFFFFFFF, bytes, n)
// inverted; a header's is the low 16 bits of the same over its bytes 2 onwards.
// The table also drives the block cipher's key schedule (cipher.h).

#include <array>
#include <cstddef>
#include <cstdint>

namespace crc32_detail {
constexpr std::array<uint32_t, 256> makeTable()
{
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[i] = c;
    }
    return t;
}
} // namespace crc32_detail

// 256 entries, made at compile time: nothing to fill before use.
inline constexpr std::array<uint32_t, 256> crcTable = crc32_detail::makeTable();

// Folds count bytes into the register crc and returns the new register.
uint32_t crc32Update(uint32_t crc, const void* bytes, size_t count);

#include "archive/crc32.h"

#if defined(__x86_64__) || defined(__i386__)
#define CRC32_FOLDING 1 // carry-less multiplication: x86 only; elsewhere (WebAssembly) the tables do it all
#include <immintrin.h>
#endif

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

#if CRC32_FOLDING
// Carry-less multiplication folds 64 bytes a step (four 128-bit lanes), then
// one lane, then reduces to 32 bits (Barrett). The constants are powers of x
// modulo the bit-reflected polynomial: x^(4*128+32), x^(4*128-32) for the
// four-lane fold, x^(128+32), x^(128-32) for one lane, x^64 for 64 to 32
// bits, then the polynomial and its Barrett quotient. Takes a multiple of 16
// bytes, at least 64; returns the register as the byte-wise loop would.
[[gnu::target("pclmul,sse4.1")]] inline __m128i load(const uint8_t* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// x times the two constants in k (its low and high halves), plus next.
[[gnu::target("pclmul,sse4.1")]] inline __m128i fold(__m128i x, __m128i k, __m128i next)
{
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

[[gnu::target("pclmul,sse4.1")]] uint32_t crc32Folded(uint32_t crc, const uint8_t* p, size_t count)
{
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(crc)));
    __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
    p += 64;
    count -= 64;
    for (; count >= 64; p += 64, count -= 64) {
        x1 = fold(x1, k1k2, load(p));
        x2 = fold(x2, k1k2, load(p + 16));
        x3 = fold(x3, k1k2, load(p + 32));
        x4 = fold(x4, k1k2, load(p + 48));
    }
    x1 = fold(x1, k3k4, x2);
    x1 = fold(x1, k3k4, x3);
    x1 = fold(x1, k3k4, x4);
    for (; count >= 16; p += 16, count -= 16)
        x1 = fold(x1, k3k4, load(p));

    // 128 to 64 bits, 64 to 32, then Barrett.
    x2 = _mm_clmulepi64_si128(x1, k3k4, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), x2);
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, low32), poly, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    return uint32_t(_mm_extract_epi32(x1, 1));
}

const bool kHaveFolding = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
#endif

} // namespace

uint32_t crc32Update(uint32_t crc, const void* bytes, size_t count)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
#if CRC32_FOLDING
    if (count >= 64 && kHaveFolding) {
        size_t whole = count & ~size_t(15);
        crc = crc32Folded(crc, p, whole);
        p += whole;
        count -= whole;
    }
#endif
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

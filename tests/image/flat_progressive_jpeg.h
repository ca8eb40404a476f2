#pragma once
// A progressive colour JPEG of any size that decodes to flat grey (128), written
// by hand: one DC scan in which every block codes "no change" in one bit, and
// no AC scans (their coefficients stay 0). The file is about side^2 * 3 / 512
// bytes, almost all of them zero, so it packs into an archive of a few kB;
// a decoder that takes it whole must still hold every block's coefficients of
// the full-size image before it can give out a single row.
// Stands alone (no library), so a measuring program can use it too.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imagetest {

inline std::vector<uint8_t> flatProgressiveJpeg(int side)
{
    std::vector<uint8_t> out;
    auto put = [&out](std::initializer_list<int> bytes) {
        for (int b : bytes)
            out.push_back(uint8_t(b));
    };
    put({0xFF, 0xD8});
    // Quantisation table 0: all ones.
    put({0xFF, 0xDB, 0x00, 67, 0x00});
    out.insert(out.end(), 64, 1);
    // Progressive frame header: 8 bits, side x side, three components 1x1 on table 0.
    put({0xFF, 0xC2, 0x00, 17, 8, side >> 8, side & 0xFF, side >> 8, side & 0xFF, 3});
    put({1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0});
    // DC table 0 with one code of length 1 ("0") for category 0: a difference of 0.
    put({0xFF, 0xC4, 0x00, 20, 0x00, 1});
    out.insert(out.end(), 15, 0);
    put({0x00});
    // The first DC scan over all three components, no successive approximation.
    put({0xFF, 0xDA, 0x00, 12, 3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 0, 0x00});
    const uint64_t blocksPerSide = (uint64_t(side) + 7) / 8;
    const uint64_t bits = blocksPerSide * blocksPerSide * 3;
    out.insert(out.end(), size_t(bits / 8), 0);
    if (bits % 8)
        out.push_back(uint8_t(0xFF >> (bits % 8))); // padded with one bits
    put({0xFF, 0xD9});
    return out;
}

} // namespace imagetest

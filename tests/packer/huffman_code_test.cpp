// Code lengths and canonical codes as the unpacker's tables need them.

#include <gtest/gtest.h>

#include "tools/rar_writer/huffman_code.h"

namespace {

// Kraft sum in units of 2^-15: 32768 for a complete code.
uint64_t kraftSum(const std::vector<uint8_t>& lengths)
{
    uint64_t sum = 0;
    for (uint8_t l : lengths)
        if (l)
            sum += uint64_t(1) << (15 - l);
    return sum;
}

TEST(HuffmanCode, LengthsStayWithinTheLimitAndFormACompleteCode)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> counts;
    };
    std::vector<uint32_t> fibonacci(40);
    fibonacci[0] = fibonacci[1] = 1;
    for (size_t i = 2; i < fibonacci.size(); ++i)
        fibonacci[i] = fibonacci[i - 1] + fibonacci[i - 2];
    std::vector<uint32_t> wide(298, 0);
    for (size_t i = 0; i < wide.size(); i += 3)
        wide[i] = 1 + uint32_t(i * i % 1000);
    const Case cases[] = {
        {"Fibonacci counts want 39 bits", fibonacci},
        {"sparse 298-symbol table", wide},
        {"two symbols", {0, 5, 0, 0, 1}},
        {"all equal", std::vector<uint32_t>(19, 7)},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> lengths = buildCodeLengths(c.counts, 15);
        ASSERT_EQ(lengths.size(), c.counts.size()) << c.what;
        for (size_t s = 0; s < lengths.size(); ++s) {
            EXPECT_LE(lengths[s], 15) << c.what;
            EXPECT_EQ(lengths[s] == 0, c.counts[s] == 0) << c.what << " symbol " << s;
        }
        EXPECT_EQ(kraftSum(lengths), 32768u) << c.what;
    }
}

TEST(HuffmanCode, LoneSymbolGetsOneBitAndUnusedSymbolsNone)
{
    const std::vector<uint8_t> lengths = buildCodeLengths({0, 0, 9, 0}, 15);
    EXPECT_EQ(lengths, (std::vector<uint8_t>{0, 0, 1, 0}));
    EXPECT_EQ(buildCodeLengths({0, 0}, 15), (std::vector<uint8_t>{0, 0}));
}

// The unpacker hands out codes by length, then by symbol value, starting from
// all zeros: its limit for length k is the first code value past those of
// length k or less.
TEST(HuffmanCode, CanonicalCodesFollowLengthThenSymbolOrder)
{
    const std::vector<uint8_t> lengths = {3, 0, 2, 3, 2, 4, 4, 0, 3};
    const std::vector<uint16_t> codes = canonicalCodes(lengths);
    // Length 2: symbols 2, 4 -> 00, 01; length 3: symbols 0, 3, 8 -> 100, 101, 110;
    // length 4: symbols 5, 6 -> 1110, 1111.
    const std::vector<uint16_t> expected = {0b100, 0, 0b00, 0b101, 0b01, 0b1110, 0b1111, 0, 0b110};
    EXPECT_EQ(codes, expected);
}

} // namespace

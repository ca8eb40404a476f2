// CRC-32 against published check values, and the block cipher's key schedule
// and round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "archive/cipher.h"
#include "archive/crc32.h"

namespace {

uint32_t crcOf(const std::string& s)
{
    return ~crc32Update(0xFFFFFFFFu, s.data(), s.size());
}

// Each case pairs input bytes with the standard CRC-32 of them. The empty input gives ~0xFFFFFFFF
// = 0, and a single zero byte shows that a NUL is hashed like any other byte.
TEST(Crc32, KnownValues)
{
    struct Case {
        std::string bytes;
        uint32_t crc;
    };
    const Case cases[] = {
        {"", 0x00000000u},
        {"abc", 0x352441C2u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {std::string(1, '\0'), 0xD202EF8Du},
    };
    // The message prints the input, so a failure names the case that broke.
    for (const Case& c : cases)
        EXPECT_EQ(crcOf(c.bytes), c.crc) << '"' << c.bytes << '"';
}

// In the reflected table, entry 128 (0x80) meets the polynomial only on its eighth and last shift,
// so it equals the polynomial itself, 0xEDB88320. Entry 0 stays 0.
TEST(Crc32, TableIsTheReflectedPolynomial)
{
    EXPECT_EQ(crcTable[0], 0u);
    EXPECT_EQ(crcTable[1], 0x77073096u);
    EXPECT_EQ(crcTable[128], 0xEDB88320u);
    EXPECT_EQ(crcTable[255], 0x2D02EF8Du);
}

TEST(Crc32, PiecewiseEqualsWhole)
{
    // The sixteen-byte fast path and the byte tail must agree at every split.
    std::vector<uint8_t> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 131 + (i >> 3));
    // crc32Update takes and returns the register without the final inversion. The expected value
    // here is that raw register, not a finished CRC.
    uint32_t whole = crc32Update(0xFFFFFFFFu, bytes.data(), bytes.size());
    uint32_t slow = 0xFFFFFFFFu;
    // This one-byte-at-a-time reference uses only the table, so it checks the fast path against
    // the plain table recurrence.
    for (uint8_t b : bytes)
        slow = crcTable[(slow ^ b) & 0xFF] ^ (slow >> 8);
    EXPECT_EQ(whole, slow);
    // Splits on either side of 8 and 16 make the first call end inside a fast-path chunk. The
    // second call then resumes from that raw register, which only works because no inversion
    // happens between the calls.
    for (size_t split : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 500u, 999u}) {
        uint32_t crc = crc32Update(0xFFFFFFFFu, bytes.data(), split);
        crc = crc32Update(crc, bytes.data() + split, bytes.size() - split);
        EXPECT_EQ(crc, whole) << "split at " << split;
    }
    // Long runs (the folding path) at every start alignment and a spread of lengths.
    std::vector<uint8_t> big(70000);
    // A linear congruential generator with a fixed seed. Each byte is the top eight bits of the
    // new state, so the data is the same on every run.
    uint32_t state = 12345;
    for (uint8_t& b : big)
        b = uint8_t((state = state * 1103515245u + 12345u) >> 24);
    // Offsets 1, 3 and 15 start the data off any alignment. Lengths just under, at and over 64, 80
    // and 128 hit the edges of each path.
    for (size_t offset : {0u, 1u, 3u, 8u, 15u}) {
        for (size_t length : {63u, 64u, 65u, 79u, 80u, 127u, 128u, 129u, 4096u, 69000u}) {
            uint32_t reference = 0xFFFFFFFFu;
            for (size_t i = 0; i < length; ++i)
                reference = crcTable[(reference ^ big[offset + i]) & 0xFF] ^ (reference >> 8);
            EXPECT_EQ(crc32Update(0xFFFFFFFFu, big.data() + offset, length), reference)
                << "offset " << offset << ", length " << length;
        }
    }
}

// Two ciphers count as equal only when both the key words and the whole substitution table match
// byte for byte.
bool sameState(const Cipher& a, const Cipher& b)
{
    return !std::memcmp(a.key, b.key, sizeof a.key) && !std::memcmp(a.substTable, b.substTable, sizeof a.substTable);
}

TEST(Cipher, InitialTableIsAPermutation)
{
    // Sorting and comparing the result with 0..255 proves that each byte value appears exactly
    // once.
    std::vector<uint8_t> sorted(initialSubstTable, initialSubstTable + 256);
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(sorted[i], i);
    // Pinning the two end entries also catches a table that has been reordered but is still a
    // permutation.
    EXPECT_EQ(initialSubstTable[0], 215);
    EXPECT_EQ(initialSubstTable[255], 84);
}

TEST(Cipher, EmptyPasswordLeavesTheStartingKey)
{
    Cipher cipher;
    cipher.setCryptKeys("");
    // The format's values: archives of other archivers decipher only from these.
    const uint32_t start[4] = {0xD3A3B879u, 0x3F6D12F7u, 0x7515A235u, 0xA4E7F123u};
    EXPECT_EQ(0, std::memcmp(cipher.key, start, sizeof start));
    EXPECT_EQ(0, std::memcmp(cipher.substTable, initialSubstTable, 256));
}

TEST(Cipher, PasswordsShuffleTheTableAndChangeTheKey)
{
    // A one-character password pairs its character with the terminating zero.
    const std::string longest(255, 'x');
    std::vector<Cipher> seen;
    // The cases run from one character up to 255. The test checks each against every password
    // before it, so all five states must differ pairwise.
    for (const char* pw : {"a", "b", "ab", "secret", longest.c_str()}) {
        Cipher k;
        k.setCryptKeys(pw);
        std::vector<uint8_t> sorted(k.substTable, k.substTable + 256);
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(sorted[i], i) << pw << ": the table stays a permutation";
        // Every listed password must move at least one table entry away from its starting place.
        EXPECT_NE(0, std::memcmp(k.substTable, initialSubstTable, 256)) << pw;
        for (const Cipher& other : seen)
            EXPECT_FALSE(sameState(k, other)) << pw;
        seen.push_back(k);
        // A fresh cipher given the same password must reach the same key and table.
        Cipher again;
        again.setCryptKeys(pw);
        EXPECT_TRUE(sameState(again, k)) << pw << ": key set-up is repeatable";
    }
}

TEST(Cipher, RoundTripLeavesEqualKeyStates)
{
    for (const char* pw : {"a", "password", "a much longer password than sixteen bytes"}) {
        Cipher encrypt;
        encrypt.setCryptKeys(pw);
        // The decrypter is copied before any block is processed, so both sides start from one
        // state.
        Cipher decrypt = encrypt;

        // Three blocks in a row, so each block's key depends on the ones before.
        uint8_t plain[48];
        for (int i = 0; i < 48; ++i)
            plain[i] = uint8_t(i * 7 + 1);
        uint8_t data[48];
        std::memcpy(data, plain, 48);
        for (int b = 0; b < 3; ++b)
            encrypt.encryptBlock(data + 16 * b);
        // The check only needs the ciphertext to differ somewhere in the 48 bytes from the
        // plaintext.
        EXPECT_NE(0, std::memcmp(data, plain, 48));

        for (int b = 0; b < 3; ++b)
            decrypt.decryptBlock(data + 16 * b);
        EXPECT_EQ(0, std::memcmp(data, plain, 48)) << pw;
        // Both sides must end in the same key state, or a fourth block would no longer decipher.
        EXPECT_TRUE(sameState(decrypt, encrypt)) << pw;
    }
}

TEST(Cipher, KeyAdvancesSoEqualBlocksEncipherDifferently)
{
    Cipher cipher;
    cipher.setCryptKeys("key");
    // Two identical all-zero blocks go through one cipher in turn. Different outputs show that
    // encryptBlock changes the state between them.
    uint8_t a[16] = {}, b[16] = {};
    cipher.encryptBlock(a);
    cipher.encryptBlock(b);
    EXPECT_NE(0, std::memcmp(a, b, 16));
}

TEST(Cipher, UpdateKeysFoldsCrcEntries)
{
    Cipher cipher;
    cipher.setCryptKeys("");
    // With the empty password the key is the known start value, so each expected word is that
    // start word XOR one table entry.
    uint8_t block[16] = {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    cipher.updateKeys(block);
    // Zero bytes fold in crcTable[0] = 0, so only the first four bytes count.
    EXPECT_EQ(cipher.key[0], 0xD3A3B879u ^ crcTable[1]);
    EXPECT_EQ(cipher.key[1], 0x3F6D12F7u ^ crcTable[2]);
    EXPECT_EQ(cipher.key[2], 0x7515A235u ^ crcTable[3]);
    EXPECT_EQ(cipher.key[3], 0xA4E7F123u ^ crcTable[4]);
}

} // namespace

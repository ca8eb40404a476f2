/*
 * Implements the member cipher. setCryptKeys resets the key words to kStartKey, shuffles a fresh
 * copy of the substitution table by the password, then enciphers the password itself so that its
 * ciphertext moves the keys. A block is XORed with the key words, mixed through 32 rounds that
 * pass its words through the substitution table, and XORed again. After each block, the enciphered
 * bytes are folded into the key words through the CRC table. Decryption takes the round keys in
 * reverse order and folds in the block as it was before deciphering, so both directions advance
 * the keys alike.
 */
#include "archive/cipher.h"

#include <cstring>

#include "archive/crc32.h"
#include "archive/format.h"

const uint8_t initialSubstTable[256] = {
    215, 19,  149, 35,  73,  197, 192, 205, 249, 28,  16,  119, 48,  221, 2,   42,
    232, 1,   177, 233, 14,  88,  219, 25,  223, 195, 244, 90,  87,  239, 153, 137,
    255, 199, 147, 70,  92,  66,  246, 13,  216, 40,  62,  29,  217, 230, 86,  6,
    71,  24,  171, 196, 101, 113, 218, 123, 93,  91,  163, 178, 202, 67,  44,  235,
    107, 250, 75,  234, 49,  167, 125, 211, 83,  114, 157, 144, 32,  193, 143, 36,
    158, 124, 247, 187, 89,  214, 141, 47,  121, 228, 61,  130, 213, 194, 174, 251,
    97,  110, 54,  229, 115, 57,  152, 94,  105, 243, 212, 55,  209, 245, 63,  11,
    164, 200, 31,  156, 81,  176, 227, 21,  76,  99,  139, 188, 127, 17,  248, 51,
    207, 120, 189, 210, 8,   226, 41,  72,  183, 203, 135, 165, 166, 60,  98,  7,
    122, 38,  155, 170, 69,  172, 252, 238, 39,  134, 59,  128, 236, 27,  240, 80,
    131, 3,   85,  206, 145, 79,  154, 142, 159, 220, 201, 133, 74,  64,  20,  129,
    224, 185, 138, 103, 173, 182, 43,  34,  254, 82,  198, 151, 231, 180, 58,  10,
    118, 26,  102, 12,  50,  132, 22,  191, 136, 111, 162, 179, 45,  4,   148, 108,
    161, 56,  78,  126, 242, 222, 15,  175, 146, 23,  33,  241, 181, 190, 77,  225,
    0,   46,  169, 186, 68,  95,  237, 65,  53,  208, 253, 168, 9,   18,  100, 52,
    116, 184, 160, 96,  109, 37,  30,  106, 140, 104, 150, 5,   204, 117, 112, 84,
};

namespace {

// Called only with 11 and 17; an n of 0 would shift by 32.
uint32_t rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

uint32_t loadWord(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void storeWord(uint8_t* p, uint32_t w)
{
    p[0] = uint8_t(w);
    p[1] = uint8_t(w >> 8);
    p[2] = uint8_t(w >> 16);
    p[3] = uint8_t(w >> 24);
}

} // namespace

uint32_t Cipher::substLong(uint32_t t) const
{
    // Each of the four bytes of t is substituted on its own and stays in its place.
    return uint32_t(substTable[t & 0xFF]) | uint32_t(substTable[(t >> 8) & 0xFF]) << 8 |
           uint32_t(substTable[(t >> 16) & 0xFF]) << 16 | uint32_t(substTable[t >> 24]) << 24;
}

// The rounds shared by both directions; decryption runs them backwards.
void Cipher::rounds(uint8_t block[16], bool forward) const
{
    uint32_t a = loadWord(block) ^ key[0];
    uint32_t b = loadWord(block + 4) ^ key[1];
    uint32_t c = loadWord(block + 8) ^ key[2];
    uint32_t d = loadWord(block + 12) ^ key[3];
    for (int i = 0; i < 32; ++i) {
        // Counting r down makes the key words come as 3, 2, 1, 0, 3, ..., the reverse of the
        // forward order.
        int r = forward ? i : 31 - i;
        uint32_t k = key[r & 3];
        uint32_t t = (c + rol(d, 11)) ^ k;
        uint32_t ta = a ^ substLong(t);
        t = (d ^ rol(c, 17)) + k;
        uint32_t tb = b ^ substLong(t);
        a = c;
        b = d;
        c = ta;
        d = tb;
    }
    // The last round leaves the newest words in c and d, so they are written first.
    storeWord(block, c ^ key[0]);
    storeWord(block + 4, d ^ key[1]);
    storeWord(block + 8, a ^ key[2]);
    storeWord(block + 12, b ^ key[3]);
}

void Cipher::updateKeys(const uint8_t block[16])
{
    for (int j = 0; j < 16; j += 4) {
        key[0] ^= crcTable[block[j]];
        key[1] ^= crcTable[block[j + 1]];
        key[2] ^= crcTable[block[j + 2]];
        key[3] ^= crcTable[block[j + 3]];
    }
}

void Cipher::encryptBlock(uint8_t block[16])
{
    rounds(block, true);
    updateKeys(block);
}

void Cipher::decryptBlock(uint8_t block[16])
{
    // updateKeys must see the enciphered bytes, and rounds overwrites block in place, so a copy is
    // kept beforehand.
    uint8_t enciphered[16];
    std::memcpy(enciphered, block, 16);
    rounds(block, false);
    updateKeys(enciphered);
}

void Cipher::setCryptKeys(const char* password)
{
    std::memcpy(key, kStartKey, sizeof key);

    // Zero-filled, so an odd length pairs its last character with a 0 byte
    // and the final enciphered block is padded with zeros.
    uint8_t psw[256 + 16] = {};
    size_t len = password ? std::strlen(password) : 0;
    // Longer passwords are cut to 255 characters, which keeps every 16-byte step of the final loop
    // inside psw.
    if (len > archive_format::kMaxPasswordLength)
        len = archive_format::kMaxPasswordLength;
    if (len)
        std::memcpy(psw, password, len);
    std::memcpy(substTable, initialSubstTable, sizeof substTable);

    for (uint32_t j = 0; j < 256; ++j) {
        for (size_t i = 0; i < len; i += 2) {
            // Characters are taken in pairs: the second character plus j picks where the run of
            // swaps stops, and the first character minus j picks where it starts. Both indices go
            // through the CRC table and keep the low byte.
            uint32_t stop = crcTable[(psw[i + 1] + j) & 0xFF] & 0xFF;
            uint32_t pos = crcTable[(psw[i] - j) & 0xFF] & 0xFF;
            // pos wraps at 256 until it reaches stop, and each entry swaps with one i + step
            // further on; when start equals stop, nothing moves.
            for (uint32_t step = 1; pos != stop; pos = (pos + 1) & 0xFF, ++step) {
                uint8_t& x = substTable[pos];
                uint8_t& y = substTable[(pos + i + step) & 0xFF];
                uint8_t t = x;
                x = y;
                y = t;
            }
        }
    }
    // Only the key change matters here; the enciphered password is left in psw and never read.
    for (size_t i = 0; i < len; i += 16)
        encryptBlock(psw + i);
}

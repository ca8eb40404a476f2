#pragma once
// The 128-bit block cipher of the archive format's encrypted members: 16-byte
// blocks, 32 rounds, a key of four words that changes after every block, and a
// byte substitution table shuffled by the password.
//
// One object per member: setCryptKeys() serves exactly one member, since every
// block's key depends on all enciphered blocks before it, so a member is
// (de)ciphered in order from its first block. Objects share nothing.

#include <cstdint>

// The substitution table every key set-up starts from (a permutation of 0..255).
extern const uint8_t initialSubstTable[256];

class Cipher {
public:
    // The format's starting key words, before the password is folded in.
    static constexpr uint32_t kStartKey[4] = {0xD3A3B879u, 0x3F6D12F7u, 0x7515A235u, 0xA4E7F123u};

    // Key set-up from a password of at most 255 characters (longer ones are cut).
    void setCryptKeys(const char* password);

    // Enciphers / deciphers one 16-byte block in place and advances the key.
    void encryptBlock(uint8_t block[16]);
    void decryptBlock(uint8_t block[16]);

    // Folds an enciphered block into the key words.
    void updateKeys(const uint8_t block[16]);

    // The live state: key words and substitution table.
    uint32_t key[4] = {};
    uint8_t substTable[256] = {};

private:
    uint32_t substLong(uint32_t t) const;
    void rounds(uint8_t block[16], bool forward) const;
};

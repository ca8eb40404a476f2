#pragma once
// The 128-bit block cipher of the archive format's encrypted members: 16-byte
// blocks, 32 rounds, a key of four words that changes after every block, and a
// byte substitution table shuffled by the password. Process-wide state, as the
// archive reader deciphers one member at a time.
//
// One setCryptKeys() serves exactly one member: every block's key depends on
// all enciphered blocks before it, so a member is (de)ciphered in order from
// its first block.

#include <cstdint>

// The substitution table every key set-up starts from (a permutation of 0..255).
extern const uint8_t initialSubstTable[256];

// The live key words and substitution table.
extern uint32_t cipherKey[4];
extern uint8_t substTable[256];

// Key set-up from a password of at most 255 characters (longer ones are cut).
void setCryptKeys(const char* password);

// Enciphers / deciphers one 16-byte block in place and advances the key.
void encryptBlock(uint8_t block[16]);
void decryptBlock(uint8_t block[16]);

// Folds an enciphered block into the key words.
void updateKeys(const uint8_t block[16]);

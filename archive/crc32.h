#pragma once
// CRC-32 of the archive format: the reflected CRC of IEEE 802.3 (polynomial
// 0xEDB88320). A member's check value is crc32Update(0xFFFFFFFF, bytes, n)
// inverted; a header's is the low 16 bits of the same over its bytes 2 onwards.
// The table also drives the block cipher's key schedule (cipher.h).

#include <cstddef>
#include <cstdint>

// 256 entries. Filled before main() runs, so the cipher and the tools can use
// it without a call; initCrcTable() fills it again with the same values.
extern uint32_t crcTable[256];

void initCrcTable();

// Folds count bytes into the register crc and returns the new register.
uint32_t crc32Update(uint32_t crc, const void* bytes, size_t count);

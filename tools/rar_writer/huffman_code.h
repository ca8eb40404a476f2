#pragma once
// Canonical Huffman codes as the unpacker reads them: codes are handed out by
// length, shortest first, and within one length by symbol value.

#include <cstdint>
#include <vector>

// Code lengths for the given symbol counts, none longer than maxLength. Symbols
// with a count of 0 get length 0 (no code); a lone used symbol gets length 1.
// The result is deterministic: ties are broken by symbol value.
std::vector<uint8_t> buildCodeLengths(const std::vector<uint32_t>& counts, int maxLength);

// The code of every symbol with a non-zero length, right-aligned in its length.
std::vector<uint16_t> canonicalCodes(const std::vector<uint8_t>& lengths);

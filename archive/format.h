#pragma once
// The archive format in one place: markers, block types and flags, header
// layouts, the limits the reader keeps to, the name key, and the coding of
// compressed members (symbols, length and distance codes, table headers).
// The reader, the unpacker, the packer, the tools and the tests' own encoder
// all take the format from here, so what one writes the others read.
//
// All multi-byte header fields are little-endian.

#include <cstddef>
#include <cstdint>

namespace archive_format {

// A little-endian 16- or 32-bit header field at p.
constexpr uint16_t le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
constexpr uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// ---- markers -------------------------------------------------------------

// The 7 bytes at offset 0 of an archive; "Kelvan!" is read the same way.
inline constexpr uint8_t kMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
inline constexpr uint8_t kKelvanMarker[7] = {'K', 'e', 'l', 'v', 'a', 'n', '!'};
// The first 4 bytes of the old format, recognised and refused.
inline constexpr uint8_t kOldMarker[4] = {0x52, 0x45, 0x7E, 0x5E};
inline constexpr size_t kMarkerSize = 7;

// ---- blocks ------------------------------------------------------------------

inline constexpr uint8_t kMainBlock = 0x73;
inline constexpr uint8_t kMemberBlock = 0x74;
inline constexpr uint8_t kSubBlock = 0x77; // refused by the reader
inline constexpr uint8_t kCommentBlock = 0x75; // an archive comment, inside the main header

// Main header flags.
inline constexpr uint16_t kMainComment = 0x0002; // a comment block follows the 13 bytes, inside the header
inline constexpr uint16_t kMainSolid = 0x0008;   // one compression stream through all members

// Block header flags (a member's and any other block's).
inline constexpr uint16_t kMemberEncrypted = 0x0004;
inline constexpr uint16_t kMemberSolid = 0x0010;  // continues the previous member's unpack state
inline constexpr uint16_t kHasAddedData = 0x8000; // packed-size bytes of data follow the header
// A member's window-size bits; all three set mark a folder entry.
inline constexpr uint16_t kMemberFolderMask = 0x00E0;
// The sizes' high 32-bit words (packed, then unpacked) stand between the
// attributes and the name. The show's reader does not know the flag.
inline constexpr uint16_t kMemberLargeSizes = 0x0100;
inline constexpr size_t kLargeSizesBytes = 8;

// The host system byte: what the attributes mean.
inline constexpr uint8_t kHostMsDos = 0; // MS-DOS attributes, 0x10 a folder
inline constexpr uint8_t kHostOs2 = 1;
inline constexpr uint8_t kHostWin32 = 2;
inline constexpr uint8_t kHostUnix = 3;  // the attributes are the file's mode

// Main header: 13 bytes after the marker.
namespace main_header {
inline constexpr size_t kHeaderCrc = 0; // 2 bytes, not checked by the reader
inline constexpr size_t kType = 2;      // 1
inline constexpr size_t kFlags = 3;     // 2
inline constexpr size_t kHeaderSize = 5; // 2: the reader skips (header size - kSize) bytes after these
inline constexpr size_t kSize = 13;      // the header's check covers bytes 2 to 12 only
} // namespace main_header

// The comment block inside the main header, after its 13 bytes.
namespace comment_header {
inline constexpr size_t kType = 2;          // 1: kCommentBlock
inline constexpr size_t kHeaderSize = 5;    // 2: the block with its packed comment
inline constexpr size_t kUnpackedSize = 7;  // 2
inline constexpr size_t kMethod = 10;       // 1: kMethodStored, else compressed
inline constexpr size_t kCommentCrc = 11;   // 2: low 16 bits of the CRC-32 of the comment
inline constexpr size_t kSize = 13;         // then the comment's packed bytes
} // namespace comment_header

// Block header: 32 bytes, then the name. Every block header is read with this
// layout, whatever its type; a member's data begins after the whole header.
namespace block_header {
inline constexpr size_t kHeaderCrc = 0;    // 2: low 16 bits of the CRC-32 of bytes 2.. and the name
inline constexpr size_t kType = 2;         // 1
inline constexpr size_t kFlags = 3;        // 2
inline constexpr size_t kHeaderSize = 5;   // 2: the whole header; below kMinSize ends the walk
inline constexpr size_t kPackedSize = 7;   // 4: data bytes after the header
inline constexpr size_t kUnpackedSize = 11; // 4
inline constexpr size_t kHostSystem = 15;  // 1
inline constexpr size_t kFileCrc = 16;     // 4: CRC-32 of the unpacked bytes
inline constexpr size_t kFileTime = 20;    // 4: DOS date and time
inline constexpr size_t kVersionNeeded = 24; // 1: also the member's cipher version
inline constexpr size_t kMethod = 25;      // 1
inline constexpr size_t kNameSize = 26;    // 2
inline constexpr size_t kAttributes = 28;  // 4
inline constexpr size_t kSize = 32;
inline constexpr size_t kMinSize = 7;      // type, flags and size are all a header must hold
} // namespace block_header

inline constexpr uint8_t kMethodStored = 0x30; // any other method byte is compressed
// Versions needed that the reader takes; kCipherVersion and up is the block
// cipher, lower versions name an older cipher that is refused.
inline constexpr uint8_t kMinVersion = 13;
inline constexpr uint8_t kMaxVersion = 20;
inline constexpr uint8_t kCipherVersion = 20;
inline constexpr size_t kCipherBlockSize = 16;

// ---- limits ------------------------------------------------------------------

inline constexpr size_t kMaxNameLength = 259;     // longer stored names are cut and never match
inline constexpr size_t kMaxPathLength = 255;     // the archive's path
inline constexpr size_t kMaxPasswordLength = 255;
inline constexpr uint32_t kMaxUnpackedSize = 256u << 20; // larger members are refused before allocating

inline constexpr uint32_t kWindowSize = 0x100000; // the unpacker's sliding window, 1 MiB
inline constexpr uint32_t kWindowMask = kWindowSize - 1;

// ---- names -------------------------------------------------------------------

// The byte a name is compared by: ASCII letters ignore case, and '\', '/'
// and '_' are alike. Two names match when their keys are equal byte by byte.
constexpr uint8_t nameKeyByte(uint8_t c)
{
    if (c == '\\' || c == '/')
        return '_';
    if (c >= 'a' && c <= 'z')
        return uint8_t(c - 'a' + 'A');
    return c;
}

// ---- compressed members: symbols -------------------------------------------

// Symbol counts of the code tables.
inline constexpr uint32_t kLiteralSymbols = 298;
inline constexpr uint32_t kDistanceSymbols = 48;
inline constexpr uint32_t kRepeatSymbols = 28;
inline constexpr uint32_t kBitLengthSymbols = 19;
inline constexpr uint32_t kAudioSymbols = 257; // 256 deltas and the table change
inline constexpr uint32_t kLzTableSize = kLiteralSymbols + kDistanceSymbols + kRepeatSymbols; // 374
inline constexpr uint32_t kOldLengths = 4 * kAudioSymbols;                                  // 1028
inline constexpr uint32_t kMaxCodeLength = 15;

// The literal/length table: 0..255 literals, then these.
inline constexpr uint32_t kLiterals = 256;
inline constexpr uint32_t kRepeatLastSymbol = 256;       // the last match again
inline constexpr uint32_t kFirstOldDistanceSymbol = 257; // 257..260: old distance 1..4 back, length from the repeat table
inline constexpr uint32_t kFirstShortSymbol = 261;       // 261..268: length 2, short distance slot 0..7
inline constexpr uint32_t kTableChangeSymbol = 269;      // new code tables follow
inline constexpr uint32_t kFirstMatchSymbol = 270;       // 270..297: length slot 0..27, distance from its table
// The audio tables: 0..255 deltas, then the table change.
inline constexpr uint32_t kAudioTableChangeSymbol = 256;

// The bit-length code of a table read: 0..15 add to the old length (mod 16),
// 16 repeats the previous length 3..6 times (2 extra bits), 17 writes 3..10
// zeros (3 bits), 18 writes 11..138 zeros (7 bits).
inline constexpr uint32_t kRepeatPreviousCode = 16;
inline constexpr uint32_t kShortZerosCode = 17;
inline constexpr uint32_t kLongZerosCode = 18;

// The first two bits of a table read.
inline constexpr uint32_t kTableAudioBit = 0x8000;   // of the peeked 16 bits: audio mode follows
inline constexpr uint32_t kTableKeepOldBit = 0x4000; // lengths are changes to the previous ones

// ---- compressed members: lengths and distances ------------------------------

// Length slots: base value and extra bits.
inline constexpr uint8_t kLengthBase[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,   10,  12,  14,  16,  20,
                                            24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
inline constexpr uint8_t kLengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                            2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
// Distance slots: a distance is base + 1 + extra bits.
inline constexpr uint32_t kDistanceBase[48] = {
    0,      1,      2,      3,      4,      6,      8,      12,     16,     24,     32,     48,
    64,     96,     128,    192,    256,    384,    512,    768,    1024,   1536,   2048,   3072,
    4096,   6144,   8192,   12288,  16384,  24576,  32768,  49152,  65536,  98304,  131072, 196608,
    262144, 327680, 393216, 458752, 524288, 589824, 655360, 720896, 786432, 851968, 917504, 983040};
inline constexpr uint8_t kDistanceBits[48] = {0,  0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                              7,  7,  8,  8,  9,  9,  10, 10, 11, 11, 12, 12, 13, 13, 14, 14,
                                              15, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
// Short distance slots of symbols 261..268.
inline constexpr uint8_t kShortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
inline constexpr uint8_t kShortBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

// What a match's length adds to its coded value.
inline constexpr uint32_t kNewMatchMinLength = 3; // symbols 270..297
inline constexpr uint32_t kOldMatchMinLength = 2; // symbols 257..260
inline constexpr uint32_t kShortMatchLength = 2;  // symbols 261..268

// Far matches are one byte longer per threshold they reach, so the length
// code stays short where only long matches pay: a new match gains one at
// 0x2000 and one at 0x40000, an old-distance match also one at 0x101.
constexpr uint32_t newMatchBonus(uint32_t distance)
{
    return uint32_t(distance >= 0x2000) + uint32_t(distance >= 0x40000);
}
constexpr uint32_t oldMatchBonus(uint32_t distance)
{
    return uint32_t(distance >= 0x101) + newMatchBonus(distance);
}

// The largest value a length slot codes: slot 27 at its largest.
inline constexpr uint32_t kMaxLengthValue = 224 + 31;
// The longest match: the largest value of a new match plus both far-distance
// bonuses (an old-distance match reaches the same with its three).
inline constexpr uint32_t kMaxMatch = kMaxLengthValue + kNewMatchMinLength + 2;
static_assert(kMaxMatch == 260);

} // namespace archive_format

#pragma once
// Finds the Z commands in the patterns of an XM module held in memory.
//
// The module player we use would play Zxx as a filter command; the show uses
// it as a sync mark instead. So the song is scanned first, the Z cells are
// cleared in a copy for the player, and the scan's list is matched against the
// rows as they play.
//
// The file layout read here (all numbers little-endian):
//   0    "Extended Module: "        17 bytes
//   58   version                    u16, 0x0104 (the only one read)
//   60   header size                u32, counted from offset 60
//   68   channels                   u16
//   70   patterns                   u16
//   then at 60 + header size, each pattern in turn:
//        header length u32 (counted from the pattern's start), packing u8,
//        rows u16, packed data size u16; the data at start + header length.
// A cell is either five bytes (note < 0x80, instrument, volume, effect,
// parameter) or a mask byte with bit 7 set whose bits 0..4 say which of those
// five follow. Effects are numbered 0-9 then A=10 .. Z=35.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace formats {

// Effect number of Z in an XM cell.
constexpr uint8_t kXmEffectZ = 35;
// XmZCell::paramOffset when the cell leaves the parameter out (it is then 0).
constexpr uint32_t kXmNoOffset = 0xFFFFFFFFu;

struct XmZCell {
    uint16_t pattern;
    uint16_t row;
    uint16_t channel;
    uint8_t param;
    uint32_t effectOffset; // file offset of the effect byte
    uint32_t paramOffset;  // file offset of the parameter byte, or kXmNoOffset
};

enum class XmScanResult {
    Ok,
    NotXm,              // no XM signature, or a header too short for its fields: nothing was scanned
    UnsupportedVersion, // an XM older than 0x0104: nothing was scanned
    Truncated,          // the file ends inside the patterns: cells up to there are listed
};

struct XmZScan {
    uint16_t channels = 0;
    uint16_t patterns = 0;
    std::vector<XmZCell> cells; // in pattern, row, channel order
};

// True when the bytes start like an XM module (the signature alone).
bool looksLikeXm(const uint8_t* data, size_t size);

// Lists every cell whose effect is Z. Reads only inside data[0 .. size) and
// takes time in proportion to size.
XmScanResult scanXmZCommands(const uint8_t* data, size_t size, XmZScan& out);

// Clears the effect and parameter of the listed cells in `bytes` (the file the
// scan read, or a copy of it).
void clearXmZCells(uint8_t* bytes, size_t size, const XmZScan& scan);

} // namespace formats

#pragma once
// Builds small XM modules in memory for the tests: one instrument with one
// looped sample (a sawtooth, so filters and pitch show in the samples), and
// patterns given cell by cell.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testxm {

struct Cell {
    uint8_t note = 0;       // 1 = C-0 .. 96; 49 = C-4
    uint8_t instrument = 0; // 1 = the one instrument
    uint8_t volume = 0;
    uint8_t effect = 0;     // 0-9, A=10 .. Z=35
    uint8_t param = 0;
};

struct Song {
    int channels = 2;
    int speed = 3;  // ticks per row
    int bpm = 125;  // 882 frames per tick at 44100 Hz
    std::vector<uint8_t> orders{0};
    // patterns[p][row][channel]
    std::vector<std::vector<std::vector<Cell>>> patterns;
    uint16_t version = 0x0104;
    // true: cells as FT2 packs them (a mask byte unless all five fields are set);
    // false: every cell as five bytes.
    bool packed = true;

    // Pattern p grows to `rows` empty rows if needed, then the cell is set.
    Cell& cell(size_t p, size_t row, size_t channel, size_t rows = 16);
};

std::vector<uint8_t> build(const Song& song);

// Byte offset where pattern data begins (after the 60 + 276 byte header).
constexpr size_t kFirstPatternOffset = 336;

} // namespace testxm

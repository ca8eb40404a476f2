#include "xm_builder.h"

#include <cstring>
#include <string>

namespace testxm {

namespace {

void put16(std::vector<uint8_t>& out, unsigned value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void putText(std::vector<uint8_t>& out, const char* text, size_t width)
{
    const size_t length = std::strlen(text);
    for (size_t i = 0; i < width; ++i)
        out.push_back(i < length ? static_cast<uint8_t>(text[i]) : 0);
}

void putCell(std::vector<uint8_t>& out, const Cell& cell, bool packed)
{
    const uint8_t fields[5] = {cell.note, cell.instrument, cell.volume, cell.effect, cell.param};
    uint8_t mask = 0;
    for (int i = 0; i < 5; ++i)
        if (fields[i])
            mask |= static_cast<uint8_t>(1u << i);
    if (!packed || mask == 0x1F) {
        out.insert(out.end(), fields, fields + 5);
        return;
    }
    // A zero field is left out: Z00 packs as the effect byte without a parameter.
    out.push_back(0x80 | mask);
    for (int i = 0; i < 5; ++i)
        if (mask & (1u << i))
            out.push_back(fields[i]);
}

} // namespace

Cell& Song::cell(size_t p, size_t row, size_t channel, size_t rows)
{
    if (patterns.size() <= p)
        patterns.resize(p + 1);
    auto& pattern = patterns[p];
    if (pattern.size() < rows)
        pattern.resize(rows, std::vector<Cell>(static_cast<size_t>(channels)));
    return pattern[row][channel];
}

std::vector<uint8_t> build(const Song& song)
{
    std::vector<uint8_t> out;
    putText(out, "Extended Module: ", 17);
    putText(out, "test song", 20);
    out.push_back(0x1A);
    putText(out, "show tests", 20);
    put16(out, song.version);
    put32(out, 276); // header size, from offset 60
    put16(out, static_cast<unsigned>(song.orders.size()));
    put16(out, 0); // restart position
    put16(out, static_cast<unsigned>(song.channels));
    put16(out, static_cast<unsigned>(song.patterns.size()));
    put16(out, 1); // instruments
    put16(out, 1); // linear frequency table
    put16(out, static_cast<unsigned>(song.speed));
    put16(out, static_cast<unsigned>(song.bpm));
    for (size_t i = 0; i < 256; ++i)
        out.push_back(i < song.orders.size() ? song.orders[i] : 0);

    for (const auto& pattern : song.patterns) {
        std::vector<uint8_t> data;
        for (const auto& row : pattern)
            for (const Cell& cell : row)
                putCell(data, cell, song.packed);
        put32(out, 9);
        out.push_back(0); // packing type
        put16(out, static_cast<unsigned>(pattern.size()));
        put16(out, static_cast<unsigned>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }

    // The instrument: a 263-byte header, one 40-byte sample header, the sample.
    constexpr uint32_t kInstrumentHeader = 263;
    const size_t instrumentStart = out.size();
    put32(out, kInstrumentHeader);
    putText(out, "saw", 22);
    out.push_back(0);  // type
    put16(out, 1);     // samples
    put32(out, 40);    // sample header size
    out.resize(instrumentStart + kInstrumentHeader, 0); // keymap all sample 0, envelopes off

    constexpr uint32_t kSampleLength = 64;
    put32(out, kSampleLength);
    put32(out, 0);             // loop start
    put32(out, kSampleLength); // loop length
    out.push_back(64);         // volume
    out.push_back(0);          // finetune
    out.push_back(1);          // forward loop, 8-bit
    out.push_back(128);        // panning
    out.push_back(0);          // relative note
    out.push_back(0);          // reserved
    putText(out, "saw", 22);
    // Sample data as deltas of 8-bit values: a sawtooth from -100 to +96.
    int8_t previous = 0;
    for (uint32_t i = 0; i < kSampleLength; ++i) {
        const auto value = static_cast<int8_t>(-100 + static_cast<int>(i) * 196 / 63);
        out.push_back(static_cast<uint8_t>(value - previous));
        previous = value;
    }
    return out;
}

} // namespace testxm

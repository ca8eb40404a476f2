/*
 * Writes the song as an Extended Module file. Notes are laid into a grid of cells, one per row and
 * channel, and key-offs and jolt effects are added to it. The grid is then cut into spans, each
 * packed and stored once however often it recurs, and an order list names the spans in sequence.
 * The drum instruments are rendered by the synthesizer as one-shot samples, and the held voices
 * are built from exactly periodic looped tones.
 */
#include "tools/assetgen/music_files.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace assetgen {

namespace {

constexpr double kTau = 6.283185307179586;
constexpr int kZCommand = 35;  // 'Z' in the module's effect numbering (0-9, then A = 10 ...)
constexpr int kKeyOff = 97;

// Appends little-endian integers and fixed-width text to out; text is cut at width or padded with
// pad, so "ab" at width 4 gives 'a', 'b', 0, 0.
class Bytes {
public:
    void u8(int v) { out.push_back(uint8_t(v)); }
    void u16(int v)
    {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            u8(int((v >> (8 * i)) & 0xFF));
    }
    void text(const std::string& s, size_t width, char pad = 0)
    {
        for (size_t i = 0; i < width; ++i)
            out.push_back(uint8_t(i < s.size() ? s[i] : pad));
    }
    std::vector<uint8_t> out;
};

struct Instrument {
    std::string name;
    std::vector<int16_t> sample;
    bool loop = false;
    double baseRate = kSampleRate; // playback rate at which the sample sounds at key 60
    std::vector<std::pair<int, int>> envelope; // (tick, 0..64)
    int sustainPoint = -1;
    int fadeout = 0;
    int volume = 64;
};

// Scales, clips to -1..1 and rounds to 16 bits: 0.5 at gain 1.5 gives 0.75, which becomes 24575,
// and anything pushed past full scale by the gain is clipped.
std::vector<int16_t> toPcm(const std::vector<float>& v, float gain)
{
    std::vector<int16_t> out(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        out[i] = int16_t(std::lround(std::clamp(v[i] * gain, -1.0f, 1.0f) * 32767.0f));
    return out;
}

// A steady, exactly periodic tone for a looped sample: the loop holds whole numbers of
// cycles of every partial, so it repeats without a click. Base key 60 at 128 samples a
// cycle; `cycles` lists the oscillators (cycles per loop) and `harmonics` their spectrum.
std::vector<float> loopTone(const std::vector<int>& cycles, int harmonics, bool oddOnly, double rolloff, double sub)
{
    // 16384 samples hold 128 cycles of the base partial at 128 samples a cycle. Partial h of an
    // oscillator with c cycles runs c*h whole cycles, so the loop's end meets its start.
    const int length = 128 * 128;
    std::vector<float> out(length, 0.0f);
    for (int c : cycles)
        for (int h = 1; h <= harmonics; ++h) {
            if (oddOnly && h % 2 == 0)
                continue;
            double amp = 1.0 / std::pow(h, rolloff);
            for (int i = 0; i < length; ++i)
                out[i] += float(amp * std::sin(kTau * double(c) * h * i / length) / cycles.size());
        }
    if (sub > 0)
        for (int i = 0; i < length; ++i)
            out[i] += float(sub * std::sin(kTau * 64.0 * i / length));
    float peak = 0;
    for (float v : out)
        peak = std::max(peak, std::fabs(v));
    for (float& v : out)
        v /= peak;
    return out;
}

std::array<Instrument, size_t(Voice::Count)> makeInstruments()
{
    std::array<Instrument, size_t(Voice::Count)> ins;
    // Rate at which a 128-sample cycle sounds at key 60: about 261.63 Hz × 128 ≈ 33489 samples a
    // second.
    const double loopRate = keyFrequency(60) * 128;
    auto oneShot = [&](Voice v, const char* name, float gain) {
        Instrument& i = ins[size_t(v)];
        i.name = name;
        std::vector<float> sound = renderVoice(v, keyFrequency(60), int(kSampleRate * 2), 1.0f, kSampleRate, 7);
        // At most 1.5 s, the cut faded over its last 50 ms.
        const size_t most = size_t(kSampleRate) * 3 / 2, fade = size_t(kSampleRate) / 20;
        // Trimming example: 1.5 s is 66150 samples and the fade is 2205. The last sample is scaled
        // by 0, the one 2204 before it by 2204/2205, and earlier ones are left alone. Sounds no
        // longer than 1.5 s are kept whole and unfaded.
        if (sound.size() > most) {
            sound.resize(most);
            for (size_t k = 0; k < fade; ++k)
                sound[most - 1 - k] *= float(k) / fade;
        }
        i.sample = toPcm(sound, gain);
    };
    oneShot(Voice::Kick, "kick", 0.9f);
    oneShot(Voice::Snare, "snare", 1.0f);
    oneShot(Voice::ClosedHat, "closed hat", 1.5f);
    oneShot(Voice::OpenHat, "open hat", 1.5f);
    oneShot(Voice::Crash, "crash", 1.5f);
    oneShot(Voice::Riser, "riser", 1.0f);

    auto looped = [&](Voice v, const char* name, std::vector<float> tone) {
        Instrument& i = ins[size_t(v)];
        i.name = name;
        i.sample = toPcm(tone, 0.9f);
        i.loop = true;
        i.baseRate = loopRate;
    };
    looped(Voice::Bass, "bass", loopTone({128}, 10, false, 1.3, 0.9));
    ins[size_t(Voice::Bass)].fadeout = 4095;
    // Three oscillators one cycle apart per loop beat once per loop. At loopRate a loop lasts
    // 16384 / 33489 ≈ 0.49 s, so the beat comes about twice a second.
    looped(Voice::Pad, "pad", loopTone({127, 128, 129}, 12, false, 1.6, 0));
    // Envelope points are (tick, level): the pad rises from 0 to 64 over 22 ticks and holds at
    // point 1.
    ins[size_t(Voice::Pad)].envelope = {{0, 0}, {22, 64}};
    ins[size_t(Voice::Pad)].sustainPoint = 1;
    ins[size_t(Voice::Pad)].fadeout = 1000;
    ins[size_t(Voice::Pad)].volume = 40;
    looped(Voice::Pluck, "pluck", loopTone({128}, 15, true, 1.2, 0));
    // No sustain point is set for the pluck, so writeInstrument gives its envelope no sustain
    // flag.
    ins[size_t(Voice::Pluck)].envelope = {{0, 64}, {5, 24}, {24, 0}};
    ins[size_t(Voice::Pluck)].volume = 36;
    looped(Voice::Lead, "lead", loopTone({128, 129}, 11, true, 1.1, 0));
    ins[size_t(Voice::Lead)].envelope = {{0, 0}, {1, 64}};
    ins[size_t(Voice::Lead)].sustainPoint = 1;
    ins[size_t(Voice::Lead)].fadeout = 4095;
    ins[size_t(Voice::Lead)].volume = 40;
    return ins;
}

struct Cell {
    uint8_t note = 0, instrument = 0, volume = 0, effect = 0, param = 0;
    bool empty() const { return !note && !instrument && !volume && !effect && !param; }
};

void writeInstrument(Bytes& b, const Instrument& ins)
{
    b.u32(263);
    b.text(ins.name, 22);
    b.u8(0);
    b.u16(1); // one sample
    b.u32(40);
    for (int k = 0; k < 96; ++k)
        b.u8(0);
    // The volume envelope always takes 12 (tick, level) slots; unused slots are zero, and the
    // point count written below tells how many are used.
    for (int p = 0; p < 12; ++p) {
        bool used = p < int(ins.envelope.size());
        b.u16(used ? ins.envelope[p].first : 0);
        b.u16(used ? ins.envelope[p].second : 0);
    }
    for (int p = 0; p < 24; ++p)
        b.u16(0); // panning envelope: none
    b.u8(int(ins.envelope.size()));
    b.u8(0);
    // A missing sustain point (-1) is written as 0. It is inert because the flag byte below leaves
    // the sustain bit clear.
    b.u8(std::max(0, ins.sustainPoint));
    b.u8(0);
    b.u8(0);
    b.u8(0);
    b.u8(0);
    b.u8(0);
    // The flag byte is 0 without an envelope, 1 with one, and 3 when the envelope also has a
    // sustain point.
    b.u8(ins.envelope.empty() ? 0 : (1 | (ins.sustainPoint >= 0 ? 2 : 0)));
    b.u8(0);
    b.u8(0); // vibrato: none
    b.u8(0);
    b.u8(0);
    b.u8(0);
    b.u16(ins.fadeout);
    for (int k = 0; k < 22; ++k)
        b.u8(0); // reserved

    // Relative note and finetune so that key 60 plays the sample at its base rate.
    const double semis = 12.0 * std::log2(ins.baseRate / 8363.0);
    int rel = int(std::floor(semis));
    int fine = int(std::lround((semis - rel) * 128));
    if (fine > 127) {
        fine -= 128;
        ++rel;
    }
    const uint32_t bytes = uint32_t(ins.sample.size() * 2);
    b.u32(bytes);
    b.u32(0);
    b.u32(ins.loop ? bytes : 0);
    b.u8(ins.volume);
    b.u8(fine & 0xFF);
    b.u8((ins.loop ? 1 : 0) | 0x10); // forward loop, 16-bit
    b.u8(128);
    b.u8(rel & 0xFF);
    b.u8(0);
    b.text(ins.name, 22);
    // Sample data is stored as deltas: 100, 150, 120 are written as 100, 50, -30, wrapping within
    // 16 bits.
    int16_t previous = 0;
    for (int16_t s : ins.sample) {
        b.u16(uint16_t(int16_t(s - previous)));
        previous = s;
    }
}

} // namespace

std::vector<uint8_t> encodeXm(const Song& song)
{
    const int channels = Song::kChannels;
    std::vector<Cell> grid(size_t(Song::kRows) * channels);
    auto cell = [&](int row, int ch) -> Cell& { return grid[size_t(row) * channels + ch]; };

    for (const SongNote& n : song.notes) {
        Cell& c = cell(n.row, n.channel);
        // Key 60 gives 49 and key 72 gives 61; keys below 12 all map to 1, and keys above 107 all
        // map to 96.
        c.note = uint8_t(std::clamp(n.key - 11, 1, 96)); // key 60 is the module's C-4 (49)
        c.instrument = uint8_t(int(n.voice) + 1);
        // The volume column is 0x10 plus the level: velocity 0.5 gives 32, stored as 0x30.
        // Velocity 0 still gives 0x10, so the field is always written.
        c.volume = uint8_t(0x10 + std::clamp(int(std::lround(n.velocity * 64)), 0, 64));
    }
    // Key off where a held note ends and the channel is silent on that row.
    for (const SongNote& n : song.notes) {
        const bool held = n.voice == Voice::Bass || n.voice == Voice::Pad || n.voice == Voice::Lead;
        const int end = n.row + n.length;
        // A key-off never replaces a note that starts on that row, and a note running to the last
        // row gets no key-off.
        if (held && end < Song::kRows && cell(end, n.channel).note == 0)
            cell(end, n.channel).note = kKeyOff;
    }
    // The zero parameter means the packed cell carries no param byte, only the effect.
    for (int row : song.jolts) {
        Cell& c = cell(row, 0);
        c.effect = kZCommand;
        c.param = 0;
    }

    // Patterns: the half bar before the first bar line, then one per bar, then the half
    // bar that leads back into the start. Identical patterns are stored once.
    std::vector<std::pair<int, int>> spans; // (first row, rows)
    // With 48 rows, the spans are (0,8), (8,16), (24,16) and (40,8).
    spans.push_back({0, 8});
    for (int r = 8; r + 16 <= Song::kRows; r += 16)
        spans.push_back({r, 16});
    spans.push_back({Song::kRows - 8, 8});

    std::vector<std::vector<uint8_t>> patterns;
    std::map<std::vector<uint8_t>, int> index;
    std::vector<int> order;
    for (auto [first, rows] : spans) {
        std::vector<uint8_t> packed;
        for (int r = first; r < first + rows; ++r)
            for (int ch = 0; ch < channels; ++ch) {
                const Cell& c = cell(r, ch);
                if (c.empty()) {
                    packed.push_back(0x80);
                    continue;
                }
                // Each packed cell is a byte with the high bit set and one bit per present field,
                // followed by only those fields; an empty cell is the lone byte 0x80.
                uint8_t flags = 0x80 | (c.note ? 1 : 0) | (c.instrument ? 2 : 0) | (c.volume ? 4 : 0) |
                                (c.effect ? 8 : 0) | (c.param ? 16 : 0);
                packed.push_back(flags);
                if (c.note) packed.push_back(c.note);
                if (c.instrument) packed.push_back(c.instrument);
                if (c.volume) packed.push_back(c.volume);
                if (c.effect) packed.push_back(c.effect);
                if (c.param) packed.push_back(c.param);
            }
        // The row count joins the key, so spans of different lengths are never merged. It is also
        // stored as the pattern's last byte, for the writer below to read back and drop.
        std::vector<uint8_t> key = packed;
        key.push_back(uint8_t(rows));
        auto found = index.find(key);
        if (found == index.end()) {
            found = index.emplace(key, int(patterns.size())).first;
            patterns.push_back(packed);
            patterns.back().push_back(uint8_t(rows)); // remembered at the end, removed below
        }
        order.push_back(found->second);
    }

    const auto instruments = makeInstruments();
    Bytes b;
    b.text("Extended Module: ", 17);
    b.text("megadata music", 20);
    b.u8(0x1A);
    b.text("assetgen", 20);
    b.u16(0x0104);
    b.u32(276);
    b.u16(int(order.size()));
    b.u16(0); // restart at the start
    b.u16(channels);
    b.u16(int(patterns.size()));
    b.u16(int(instruments.size()));
    b.u16(1); // linear frequency table
    b.u16(6); // ticks per row
    b.u16(Song::kBpm);
    for (int i = 0; i < 256; ++i)
        b.u8(i < int(order.size()) ? order[i] : 0);
    for (const std::vector<uint8_t>& p : patterns) {
        // Reads back the row count appended during packing, then writes the pattern data without
        // it.
        const int rows = p.back();
        b.u32(9);
        b.u8(0);
        b.u16(rows);
        b.u16(int(p.size() - 1));
        b.out.insert(b.out.end(), p.begin(), p.end() - 1);
    }
    for (const Instrument& ins : instruments)
        writeInstrument(b, ins);
    return b.out;
}

} // namespace assetgen

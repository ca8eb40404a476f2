#include "tools/rar_writer/rar20_encoder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "archive/format.h"
#include "tools/rar_writer/bit_writer.h"
#include "tools/rar_writer/huffman_code.h"
#include "tools/rar_writer/lz_parser.h"

namespace {

using namespace archive_format;

// Signed counts for the loops over the tables.
constexpr int kMainSymbols = int(kLiteralSymbols);
constexpr int kDistSymbols = int(kDistanceSymbols);

// Match search effort by level.
LzParser::Settings levelSettings(int level)
{
    switch (level) {
    case 1: return {8, 32, false};
    case 2: return {16, 64, true};
    case 3: return {64, 128, true};
    case 4: return {256, kMaxMatch, true};
    default: return {1024, kMaxMatch, true};
    }
}

// A run-length coded code length: symbols 0..15 add to the old length, 16
// repeats the previous length 3..6 times, 17 and 18 write 3..10 and 11..138 zeros.
struct LengthCode {
    uint8_t symbol;
    uint8_t extraBits;
    uint8_t extra;
};

std::vector<LengthCode> runLengthCode(const uint8_t* lengths, const uint8_t* old, int size)
{
    std::vector<LengthCode> codes;
    int i = 0;
    while (i < size) {
        if (lengths[i] == 0) {
            int run = 1;
            while (i + run < size && lengths[i + run] == 0 && run < 138)
                ++run;
            if (run >= 11) {
                codes.push_back({18, 7, static_cast<uint8_t>(run - 11)});
                i += run;
                continue;
            }
            if (run >= 3) {
                codes.push_back({17, 3, static_cast<uint8_t>(run - 3)});
                i += run;
                continue;
            }
        } else if (i > 0 && lengths[i] == lengths[i - 1]) {
            int run = 1;
            while (i + run < size && lengths[i + run] == lengths[i - 1] && run < 6)
                ++run;
            // Where the old lengths already agree, plain zero changes code
            // better than a repeat.
            bool allUnchanged = true;
            for (int j = i; j < i + run; ++j)
                allUnchanged = allUnchanged && lengths[j] == old[j];
            if (run >= 3 && !allUnchanged) {
                codes.push_back({16, 2, static_cast<uint8_t>(run - 3)});
                i += run;
                continue;
            }
        }
        codes.push_back({static_cast<uint8_t>((lengths[i] - old[i]) & 15), 0, 0});
        ++i;
    }
    return codes;
}

// A table read as the unpacker takes it: header bits, the bit-length table
// and the run-length coded lengths.
struct TableCoding {
    bool keepOld = false;
    std::vector<LengthCode> codes;
    std::vector<uint8_t> bitLengths;
    size_t bits = 0;
};

TableCoding planTable(const uint8_t* lengths, int size, const Rar20StreamState& state, bool audio, int channels)
{
    static const uint8_t kZeros[kOldLengths] = {};
    auto plan = [&](bool keepOld) {
        TableCoding t;
        t.keepOld = keepOld;
        t.codes = runLengthCode(lengths, keepOld ? state.lengths.data() : kZeros, size);
        std::vector<uint32_t> counts(kBitLengthSymbols, 0);
        for (const LengthCode& c : t.codes)
            ++counts[c.symbol];
        t.bitLengths = buildCodeLengths(counts, kMaxCodeLength);
        t.bits = 2 + (audio ? 2 : 0) + 4 * kBitLengthSymbols;
        for (const LengthCode& c : t.codes)
            t.bits += t.bitLengths[c.symbol] + c.extraBits;
        return t;
    };
    TableCoding fresh = plan(false);
    // Coding against the old lengths needs the same layout as the last read;
    // the unpacker's old lengths past that layout are not to be relied on.
    const bool sameLayout = state.haveTables && state.audioMode == audio &&
                            (!audio || state.channels == channels) && state.tableSize == size;
    if (sameLayout) {
        TableCoding delta = plan(true);
        if (delta.bits < fresh.bits)
            return delta;
    }
    return fresh;
}

// Writes a planned table read and makes it the state's tables in force.
void writeTable(BitWriter& out, const TableCoding& t, const uint8_t* lengths, int size, Rar20StreamState& state,
                bool audio, int channels)
{
    out.put(audio ? 1 : 0, 1);
    out.put(t.keepOld ? 1 : 0, 1);
    if (audio)
        out.put(static_cast<uint32_t>(channels - 1), 2);
    for (uint8_t l : t.bitLengths)
        out.put(l, 4);
    const std::vector<uint16_t> codes = canonicalCodes(t.bitLengths);
    for (const LengthCode& c : t.codes) {
        out.put(codes[c.symbol], t.bitLengths[c.symbol]);
        if (c.extraBits)
            out.put(c.extra, c.extraBits);
    }
    std::copy(lengths, lengths + size, state.lengths.begin());
    state.tableSize = size;
    state.haveTables = true;
    state.audioMode = audio;
    if (audio) {
        state.channels = channels;
        if (state.currentChannel >= channels)
            state.currentChannel = 0;
    }
}

// Bits the counted symbols take with the given lengths; "infinite" when a
// used symbol has no code.
uint64_t dataBits(const uint32_t* counts, const uint8_t* lengths, int size)
{
    uint64_t bits = 0;
    for (int s = 0; s < size; ++s) {
        if (!counts[s])
            continue;
        if (!lengths[s])
            return std::numeric_limits<uint64_t>::max() / 4;
        bits += uint64_t(counts[s]) * lengths[s];
    }
    return bits;
}

// Codes of the tables in force, rebuilt whenever the tables change.
struct CodeBook {
    std::vector<uint16_t> main, dist, rep;         // LZ mode
    std::vector<std::vector<uint16_t>> audio;      // audio mode, one per channel
    void build(const Rar20StreamState& state)
    {
        const uint8_t* l = state.lengths.data();
        if (state.audioMode) {
            audio.clear();
            for (int c = 0; c < state.channels; ++c)
                audio.push_back(canonicalCodes(std::vector<uint8_t>(l + c * kAudioSymbols, l + (c + 1) * kAudioSymbols)));
        } else {
            main = canonicalCodes(std::vector<uint8_t>(l, l + kMainSymbols));
            dist = canonicalCodes(std::vector<uint8_t>(l + kMainSymbols, l + kMainSymbols + kDistSymbols));
            rep = canonicalCodes(std::vector<uint8_t>(l + kMainSymbols + kDistSymbols, l + kLzTableSize));
        }
    }
};

// Writes the symbol that makes the unpacker read new tables, in the tables in force.
void writeTableChange(BitWriter& out, const Rar20StreamState& state)
{
    CodeBook book;
    book.build(state);
    if (state.audioMode) {
        const int c = state.currentChannel;
        out.put(book.audio[c][kAudioTableChangeSymbol], state.lengths[c * kAudioSymbols + kAudioTableChangeSymbol]);
    } else {
        out.put(book.main[kTableChangeSymbol], state.lengths[kTableChangeSymbol]);
    }
}

uint32_t tableChangeBits(const Rar20StreamState& state)
{
    if (!state.haveTables)
        return 0;
    if (state.audioMode)
        return state.lengths[state.currentChannel * kAudioSymbols + kAudioTableChangeSymbol];
    return state.lengths[kTableChangeSymbol];
}

// Ends a member's bits. After a member's last symbol the unpacker decodes one
// more when at least five bytes follow its position, and reads new tables if
// that symbol is the table change; other readers look a few bytes ahead of
// the last symbol. So the tail is a symbol that changes nothing, then two zero
// bytes, padded to a multiple of blockAlign bytes.
std::vector<uint8_t> finishMember(BitWriter& out, const Rar20StreamState& state, size_t blockAlign)
{
    CodeBook book;
    book.build(state);
    if (state.audioMode) {
        const int c = state.currentChannel;
        const uint8_t* l = state.lengths.data() + c * kAudioSymbols;
        for (uint32_t s = 0; s < kAudioTableChangeSymbol; ++s)
            if (l[s]) {
                out.put(book.audio[c][s], l[s]);
                break;
            }
    } else {
        for (uint32_t s = 0; s < kLiteralSymbols; ++s)
            if (s != kTableChangeSymbol && state.lengths[s]) {
                out.put(book.main[s], state.lengths[s]);
                break;
            }
    }
    std::vector<uint8_t> bytes = out.finish();
    const size_t size = bytes.size() + 2;
    bytes.resize((size + blockAlign - 1) / blockAlign * blockAlign, 0);
    return bytes;
}

// The coding half of the LZ encoder: a block of tokens becomes (when that is
// smaller than going on with the tables in force) a table change and new
// tables, then the tokens' codes. Leaves the prices of the tables in force
// and the bits per byte the stream is costing for the parser.
class LzBlockCoder {
public:
    // tablesFirst: the member starts with tables, without a table change
    // before them. firstTable, when given, receives the LZ lengths the first
    // block went out with.
    LzBlockCoder(Rar20StreamState& state, BitWriter& out, bool tablesFirst, LzPrices& prices,
                 std::array<uint8_t, kLzTableSize>* firstTable)
        : state_(state), out_(out), tablesFirst_(tablesFirst), prices_(prices), firstTable_(firstTable)
    {
    }

    // Bits per input byte of the blocks so far: what an uncovered byte costs.
    double bitsPerByte() const { return bitsPerByte_; }

    // Codes tokens, which cover blockBytes bytes of input.
    void codeBlock(const std::vector<LzToken>& tokens, size_t blockBytes)
    {
        if (tokens.empty())
            return;
        const size_t bitsBefore = out_.bitCount();
        uint32_t counts[kLzTableSize] = {};
        for (const LzToken& t : tokens) {
            ++counts[t.symbol];
            if (t.subTable == 1)
                ++counts[kMainSymbols + t.sub];
            else if (t.subTable == 2)
                ++counts[kMainSymbols + kDistSymbols + t.sub];
        }
        chooseTables(counts);
        const uint8_t* l = state_.lengths.data();
        CodeBook book;
        book.build(state_);
        for (const LzToken& t : tokens) {
            out_.put(book.main[t.symbol], l[t.symbol]);
            if (t.bitsA)
                out_.put(t.extraA, t.bitsA);
            if (t.subTable == 1)
                out_.put(book.dist[t.sub], l[kMainSymbols + t.sub]);
            else if (t.subTable == 2)
                out_.put(book.rep[t.sub], l[kMainSymbols + kDistSymbols + t.sub]);
            if (t.bitsB)
                out_.put(t.extraB, t.bitsB);
        }
        if (blockBytes)
            bitsPerByte_ = double(out_.bitCount() - bitsBefore) / double(blockBytes);
    }

private:
    // New tables for the block's symbol counts when they code it smaller
    // than the tables in force, table change and table read included.
    void chooseTables(const uint32_t* counts)
    {
        // The table change keeps a code so that later blocks can replace the tables.
        std::vector<uint32_t> mainCounts(counts, counts + kMainSymbols);
        mainCounts[kTableChangeSymbol] = std::max(mainCounts[kTableChangeSymbol], 1u);
        uint8_t fresh[kLzTableSize];
        const std::vector<uint8_t> m = buildCodeLengths(mainCounts, kMaxCodeLength);
        const std::vector<uint8_t> d = buildCodeLengths(
            std::vector<uint32_t>(counts + kMainSymbols, counts + kMainSymbols + kDistSymbols), kMaxCodeLength);
        const std::vector<uint8_t> r = buildCodeLengths(
            std::vector<uint32_t>(counts + kMainSymbols + kDistSymbols, counts + kLzTableSize), kMaxCodeLength);
        std::copy(m.begin(), m.end(), fresh);
        std::copy(d.begin(), d.end(), fresh + kMainSymbols);
        std::copy(r.begin(), r.end(), fresh + kMainSymbols + kDistSymbols);

        const bool mustChange = tablesFirst_ || !state_.haveTables || state_.audioMode;
        const TableCoding plan = planTable(fresh, kLzTableSize, state_, false, 1);
        const uint64_t costFresh =
            (tablesFirst_ ? 0 : tableChangeBits(state_)) + plan.bits + dataBits(counts, fresh, kLzTableSize);
        const uint64_t costKeep =
            mustChange ? std::numeric_limits<uint64_t>::max() : dataBits(counts, state_.lengths.data(), kLzTableSize);
        if (costFresh < costKeep) {
            if (!tablesFirst_)
                writeTableChange(out_, state_);
            writeTable(out_, plan, fresh, kLzTableSize, state_, false, 1);
            tablesFirst_ = false;
            prices_.update(state_);
        } else if (firstBlock_) {
            prices_.update(state_);
        }
        if (firstBlock_ && firstTable_)
            std::copy(state_.lengths.begin(), state_.lengths.begin() + kLzTableSize, firstTable_->begin());
        firstBlock_ = false;
    }

    Rar20StreamState& state_;
    BitWriter& out_;
    bool tablesFirst_;
    LzPrices& prices_;
    std::array<uint8_t, kLzTableSize>* firstTable_;
    bool firstBlock_ = true;
    double bitsPerByte_ = 2.0;
};

} // namespace

// Seed for encodeLz: price the first block with guesses, not with tables.
const uint8_t* const kGuessedPrices = reinterpret_cast<const uint8_t*>(&kGuessedPrices);

Rar20Encoder::Rar20Encoder(int level, Modes modes) : level_(std::clamp(level, 1, 5)), modes_(modes) {}

void Rar20Encoder::encodeLz(uint32_t start, uint32_t size, Rar20StreamState& state, std::vector<uint8_t>& result,
                            bool tablesFirst, size_t blockAlign, const uint8_t* seedLengths,
                            std::array<uint8_t, kLzTableSize>* firstTable)
{
    constexpr size_t kBlockTokens = 0x4000;
    LzPrices prices;
    if (seedLengths == kGuessedPrices)
        prices.update(Rar20StreamState{});
    else if (seedLengths)
        prices.update(seedLengths);
    else
        prices.update(state);

    BitWriter out;
    LzParser parser(window_, levelSettings(level_), start, start + size);
    LzBlockCoder coder(state, out, tablesFirst, prices, firstTable);
    std::vector<LzToken> tokens;
    tokens.reserve(kBlockTokens);
    while (!parser.done()) {
        const size_t bytes = parser.parseBlock(prices, coder.bitsPerByte(), state, tokens, kBlockTokens);
        coder.codeBlock(tokens, bytes);
        tokens.clear();
    }
    result = finishMember(out, state, blockAlign);
}

void Rar20Encoder::encodeAudio(const uint8_t* data, size_t size, int channels, Rar20StreamState& state,
                               std::vector<uint8_t>& result, bool tablesFirst, size_t blockAlign)
{
    constexpr size_t kBlockBytes = 0x8000;
    BitWriter out;
    // The first table read in audio mode with this channel count moves a
    // channel index beyond the count back to 0; reads that keep the layout
    // leave it alone. Either way the first byte goes to this channel.
    int channel = state.currentChannel < channels ? state.currentChannel : 0;
    std::vector<uint8_t> deltas(size);
    std::vector<uint8_t> owner(size);
    for (size_t i = 0; i < size; ++i) {
        owner[i] = static_cast<uint8_t>(channel);
        deltas[i] = state.audio.encode(channel, data[i]);
        channel = (channel + 1) % channels;
    }

    const int tableSize = channels * kAudioSymbols;
    for (size_t blockStart = 0; blockStart < size; blockStart += kBlockBytes) {
        const size_t blockEnd = std::min(size, blockStart + kBlockBytes);
        std::vector<uint32_t> counts(tableSize, 0);
        for (size_t i = blockStart; i < blockEnd; ++i)
            ++counts[owner[i] * kAudioSymbols + deltas[i]];
        std::vector<uint8_t> fresh(tableSize, 0);
        for (int c = 0; c < channels; ++c) {
            std::vector<uint32_t> channelCounts(counts.begin() + c * kAudioSymbols,
                                                counts.begin() + (c + 1) * kAudioSymbols);
            // Every channel keeps a code for the table change and for one
            // delta, so tables can always change and padding can always be coded.
            channelCounts[kAudioTableChangeSymbol] = std::max(channelCounts[kAudioTableChangeSymbol], 1u);
            channelCounts[0] = std::max(channelCounts[0], 1u);
            const std::vector<uint8_t> l = buildCodeLengths(channelCounts, kMaxCodeLength);
            std::copy(l.begin(), l.end(), fresh.begin() + c * kAudioSymbols);
        }
        const bool mustChange =
            tablesFirst || !state.haveTables || !state.audioMode || state.channels != channels;
        const TableCoding plan = planTable(fresh.data(), tableSize, state, true, channels);
        const uint64_t costFresh =
            (tablesFirst ? 0 : tableChangeBits(state)) + plan.bits + dataBits(counts.data(), fresh.data(), tableSize);
        const uint64_t costKeep = mustChange ? std::numeric_limits<uint64_t>::max()
                                             : dataBits(counts.data(), state.lengths.data(), tableSize);
        if (costFresh < costKeep) {
            if (!tablesFirst)
                writeTableChange(out, state);
            writeTable(out, plan, fresh.data(), tableSize, state, true, channels);
            tablesFirst = false;
        }
        CodeBook book;
        book.build(state);
        for (size_t i = blockStart; i < blockEnd; ++i) {
            const int c = state.currentChannel; // equals owner[i]
            out.put(book.audio[c][deltas[i]], state.lengths[c * kAudioSymbols + deltas[i]]);
            state.currentChannel = (c + 1) % channels;
        }
    }
    result = finishMember(out, state, blockAlign);
}

namespace {

// Bits the audio mode would need with the given channel count: the entropy
// of each channel's deltas, plus its tables.
double estimateAudioBits(const uint8_t* data, size_t size, int channels, const Rar20StreamState& state)
{
    AudioPredictor predictor = state.audio;
    std::vector<uint32_t> counts(channels * 256, 0);
    int channel = state.currentChannel < channels ? state.currentChannel : 0;
    for (size_t i = 0; i < size; ++i) {
        ++counts[channel * 256 + predictor.encode(channel, data[i])];
        channel = (channel + 1) % channels;
    }
    double bits = 0;
    for (int c = 0; c < channels; ++c) {
        uint64_t total = 0;
        for (int s = 0; s < 256; ++s)
            total += counts[c * 256 + s];
        for (int s = 0; s < 256; ++s)
            if (const uint32_t n = counts[c * 256 + s])
                bits -= n * std::log2(double(n) / double(total));
    }
    return bits + channels * 600.0 * (1 + size / 0x8000);
}

} // namespace

std::vector<uint8_t> Rar20Encoder::encodeMember(const uint8_t* data, size_t size, bool continueStream,
                                                size_t blockAlign)
{
    const bool tablesFirst = !continueStream || !state_.haveTables;
    if (tablesFirst) {
        window_.reset();
        state_ = Rar20StreamState{};
        undoResets_ = true;
    } else {
        window_.compact(size);
        undoResets_ = false;
        undoState_ = state_;
        undoWindow_ = window_.checkpoint();
    }
    const uint32_t start = window_.append(data, size);

    // LZ parses several times with different prices for the first block and
    // keeps the smallest: the tables in force (a solid member often looks
    // like the one before it), guesses (it may not), and, from level 3 on,
    // what the best parse so far learned about this member's symbols
    // (most members are one block, which would otherwise be parsed with
    // borrowed prices). Every pass leaves the same window behind.
    const MatchFinder::Checkpoint beforeLz = window_.checkpoint();
    Rar20StreamState lzState = state_;
    std::vector<uint8_t> lzBytes;
    std::array<uint8_t, kLzTableSize> learned{};
    encodeLz(start, static_cast<uint32_t>(size), lzState, lzBytes, tablesFirst, blockAlign, nullptr, &learned);
    auto tryPass = [&](const uint8_t* seed) {
        MatchFinder::Checkpoint copy = beforeLz;
        window_.restore(std::move(copy));
        Rar20StreamState passState = state_;
        std::vector<uint8_t> passBytes;
        std::array<uint8_t, kLzTableSize> passLearned{};
        encodeLz(start, static_cast<uint32_t>(size), passState, passBytes, tablesFirst, blockAlign, seed,
                 &passLearned);
        if (passBytes.size() < lzBytes.size()) {
            lzBytes = std::move(passBytes);
            lzState = passState;
            learned = passLearned;
        }
    };
    if (level_ >= 2 && state_.haveTables && !state_.audioMode)
        tryPass(kGuessedPrices);
    if (level_ >= 3) {
        const std::array<uint8_t, kLzTableSize> seed = learned;
        tryPass(seed.data());
    }
    if (modes_ == Modes::LzOnly) {
        lastWasAudio_ = false;
        lastChannels_ = 0;
        state_ = lzState;
        return lzBytes;
    }

    // Audio mode, with the channel count that promises the fewest bits.
    int bestChannels = 0;
    double bestBits = modes_ == Modes::AudioOnly ? 1e300 : double(lzBytes.size()) * 8;
    for (int channels = 1; channels <= 4; ++channels) {
        const double bits = estimateAudioBits(data, size, channels, state_);
        if (bits < bestBits) {
            bestBits = bits;
            bestChannels = channels;
        }
    }
    lastWasAudio_ = false;
    lastChannels_ = 0;
    if (bestChannels) {
        Rar20StreamState audioState = state_;
        std::vector<uint8_t> audioBytes;
        encodeAudio(data, size, bestChannels, audioState, audioBytes, tablesFirst, blockAlign);
        if (audioBytes.size() < lzBytes.size() || modes_ == Modes::AudioOnly) {
            state_ = audioState;
            lastWasAudio_ = true;
            lastChannels_ = bestChannels;
            return audioBytes;
        }
    }
    state_ = lzState;
    return lzBytes;
}

void Rar20Encoder::undoLastMember()
{
    if (undoResets_) {
        window_.reset();
        state_ = Rar20StreamState{};
    } else {
        window_.restore(std::move(undoWindow_));
        state_ = undoState_;
    }
}

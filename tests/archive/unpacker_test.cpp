// The unpacker on streams built bit by bit, on members made by the test
// encoder, and its Huffman decoding against the limit scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "archive/audio_channel.h"
#include "archive/unpacker.h"
#include "tests/archive/support/archive_fixture.h"

using namespace fixture;
using namespace archive_format;

namespace {

class MemorySource : public PackedSource {
public:
    explicit MemorySource(Bytes bytes) : bytes_(std::move(bytes)) {}
    uint32_t readPackedData(uint8_t* buffer, uint32_t count) override
    {
        uint32_t n = uint32_t(std::min<size_t>(count, bytes_.size() - pos_));
        std::memcpy(buffer, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }

private:
    Bytes bytes_;
    size_t pos_ = 0;
};

// One unpacker with its window, as the reader keeps them across a solid run.
struct UnpackRun {
    std::unique_ptr<Unpacker> unpacker = std::make_unique<Unpacker>();
    Bytes window = Bytes(kWindowSize);

    // Returns the delivered bytes (possibly fewer than size for a damaged member).
    Bytes unpack(const Bytes& packed, uint32_t size, bool continueSolid = false, bool wanted = true)
    {
        Bytes out(std::max<uint32_t>(size, 1));
        uint32_t delivered = 0;
        UnpackJob job;
        job.unpackedSize = size;
        job.continueSolid = continueSolid;
        job.wanted = wanted;
        job.output = out.data();
        job.delivered = &delivered;
        MemorySource source(packed);
        unpacker->unpackMember(window.data(), job, source);
        out.resize(delivered);
        return out;
    }
};

Bytes text(const char* s)
{
    return Bytes(s, s + std::strlen(s));
}

// Lengths of an LZ table: literal/length symbols, then distance, then repeat-length.
std::vector<uint8_t> lzLengths(std::initializer_list<std::pair<uint32_t, uint8_t>> literal,
                               std::initializer_list<std::pair<uint32_t, uint8_t>> distance = {})
{
    std::vector<uint8_t> lengths(kLzTableSize, 0);
    for (auto [symbol, length] : literal)
        lengths[symbol] = length;
    for (auto [symbol, length] : distance)
        lengths[kLiteralSymbols + symbol] = length;
    return lengths;
}

// ---- Huffman decoding -------------------------------------------------------

// The limit scan exactly as the format describes it.
uint32_t scanDecode(const DecodeTable& t, uint32_t b, uint32_t& length)
{
    b &= 0xFFFE;
    uint32_t k = 15;
    for (uint32_t i = 1; i < 15; ++i) {
        if (b < t.limit[i]) {
            k = i;
            break;
        }
    }
    length = k;
    uint32_t index = t.firstPos[k] + ((b - t.limit[k - 1]) >> (16 - k));
    return t.symbols[index < t.symbolCount ? index : 0];
}

TEST(DecodeTable, LookupDecodingReturnsWhatTheLimitScanReturnsForEveryInput)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> lengths;
    };
    std::vector<Case> cases;
    cases.push_back({"complete code of four symbols", {2, 2, 2, 2}});
    cases.push_back({"incomplete code", {1, 0, 3, 0, 5}});
    cases.push_back({"over-subscribed code", {1, 1, 1, 2, 2, 3}});
    cases.push_back({"no code at all", std::vector<uint8_t>(19, 0)});
    cases.push_back({"one symbol", {0, 0, 0, 7}});
    std::vector<uint8_t> deep(kLiteralSymbols, 0);
    for (uint32_t s = 0; s < 15; ++s)
        deep[s * 19] = uint8_t(s + 1); // lengths 1..15, the last leaves one code free
    deep[297] = 15;
    cases.push_back({"lengths 1 to 15", deep});
    uint32_t state = 7;
    for (int r = 0; r < 4; ++r) {
        std::vector<uint8_t> random(r % 2 ? kDistanceSymbols : kLiteralSymbols);
        for (uint8_t& l : random) {
            state = state * 1103515245u + 12345u;
            l = uint8_t((state >> 16) % 16);
        }
        cases.push_back({"random lengths (mostly over-subscribed)", random});
    }
    std::vector<uint64_t> freq(kLiteralSymbols);
    for (size_t s = 0; s < freq.size(); ++s)
        freq[s] = 1 + (s * s * 7919) % 100000;
    cases.push_back({"Huffman code of a skewed alphabet", huffmanLengths(freq)});

    for (const Case& c : cases) {
        DecodeTable table;
        // Built over an earlier table, as the reader reuses its tables.
        std::vector<uint8_t> earlier(c.lengths.size(), 0);
        for (size_t s = 0; s < earlier.size(); ++s)
            earlier[s] = uint8_t(1 + s % 9);
        Unpacker::buildDecodeTable(earlier.data(), table, uint32_t(earlier.size()));
        Unpacker::buildDecodeTable(c.lengths.data(), table, uint32_t(c.lengths.size()));

        Unpacker unpacker;
        for (uint32_t b = 0; b < 0x10000; b += (b & 1) ? 1 : 1) {
            MemorySource source({uint8_t(b >> 8), uint8_t(b), 0x5A, 0xC3});
            unpacker.startBitInput(source);
            uint32_t expectedLength;
            uint32_t expected = scanDecode(table, b, expectedLength);
            uint32_t got = unpacker.decodeSymbol(table);
            ASSERT_EQ(got, expected) << c.what << ", input " << std::hex << b;
            uint32_t rest = ((b << 16 | 0x5AC3) << expectedLength) >> 16 & 0xFFFF;
            ASSERT_EQ(unpacker.peekBits16(), rest) << c.what << ": consumed length, input " << std::hex << b;
        }
    }
}

TEST(DecodeTable, CanonicalCodesDecodeToTheirSymbols)
{
    std::vector<uint64_t> freq(kLiteralSymbols);
    for (size_t s = 0; s < freq.size(); ++s)
        freq[s] = (s % 5 == 0) ? 0 : 1 + (s * 31337) % 5000;
    std::vector<uint8_t> lengths = huffmanLengths(freq);
    CanonicalCode code(lengths);
    BitWriter out;
    std::vector<uint32_t> sent;
    for (uint32_t s = 0; s < kLiteralSymbols; ++s) {
        if (lengths[s]) {
            code.put(out, s);
            sent.push_back(s);
        }
    }
    DecodeTable table;
    Unpacker::buildDecodeTable(lengths.data(), table, kLiteralSymbols);
    MemorySource source(out.finish());
    Unpacker unpacker;
    unpacker.startBitInput(source);
    for (uint32_t s : sent)
        ASSERT_EQ(unpacker.decodeSymbol(table), s);
}

TEST(DecodeTable, DamagedCodeNeverReturnsASymbolOfAnEarlierTable)
{
    DecodeTable table;
    std::vector<uint8_t> full(kLiteralSymbols, 9); // every symbol present
    Unpacker::buildDecodeTable(full.data(), table, kLiteralSymbols);
    std::vector<uint8_t> sparse(kLiteralSymbols, 0);
    sparse[200] = 2; // one code: 00; everything else unassigned
    Unpacker::buildDecodeTable(sparse.data(), table, kLiteralSymbols);
    for (uint32_t i = 1; i < kLiteralSymbols; ++i)
        ASSERT_EQ(table.symbols[i], 0) << i;
    Unpacker unpacker;
    // 0x400A scans to length 15 and list entry 6: empty now, symbol 6 before.
    MemorySource source({0x40, 0x0A, 0x00, 0x00});
    unpacker.startBitInput(source);
    EXPECT_EQ(unpacker.decodeSymbol(table), 0u);
}

// ---- audio prediction --------------------------------------------------------

TEST(AudioChannel, FirstByteAfterResetIsMinusTheDelta)
{
    for (uint32_t delta : {0u, 1u, 5u, 128u, 255u}) {
        AudioChannel channel;
        int32_t channelDelta = 0;
        EXPECT_EQ(decodeAudioByte(channel, channelDelta, delta), uint8_t(0 - delta)) << delta;
    }
}

TEST(AudioChannel, TwoChannelsAdaptEachAfterItsOwn32ndByte)
{
    AudioChannel channels[2];
    int32_t channelDelta = 0;
    auto weights = [](const AudioChannel& c) { return std::vector<int32_t>{c.K1, c.K2, c.K3, c.K4, c.K5}; };
    std::vector<int32_t> before[2] = {weights(channels[0]), weights(channels[1])};
    int changesAt32[2] = {0, 0};
    uint32_t state = 99;
    for (uint32_t i = 0; i < 2 * 32 * 8; ++i) {
        uint32_t c = i % 2;
        state = state * 69069u + 1;
        // A slow wave plus noise: the error sums differ, so weights move.
        uint32_t delta = uint32_t((i / 2) % 16 < 8 ? 3 : 253) + ((state >> 24) & 1);
        decodeAudioByte(channels[c], channelDelta, delta);
        std::vector<int32_t> now = weights(channels[c]);
        bool ownMultipleOf32 = channels[c].byteCount % 32 == 0;
        if (!ownMultipleOf32)
            ASSERT_EQ(now, before[c]) << "channel " << c << " changed weights at its byte " << channels[c].byteCount;
        else if (now != before[c])
            ++changesAt32[c];
        ASSERT_EQ(channels[c].byteCount, i / 2 + 1);
        before[c] = now;
        ASSERT_EQ(channels[1 - c].byteCount, c == 0 ? i / 2 : i / 2 + 1) << "only the channel's own bytes count";
    }
    EXPECT_GT(changesAt32[0], 0);
    EXPECT_GT(changesAt32[1], 0);
}

TEST(AudioChannel, EqualErrorSumsChangeNothingAndWeightsStayInRange)
{
    AudioChannel silent;
    int32_t channelDelta = 0;
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(decodeAudioByte(silent, channelDelta, 0), 0);
    EXPECT_EQ(silent.K1 | silent.K2 | silent.K3 | silent.K4 | silent.K5, 0);

    AudioChannel noisy;
    uint32_t state = 5;
    for (int i = 0; i < 200000; ++i) {
        state = state * 1664525u + 1013904223u;
        decodeAudioByte(noisy, channelDelta, (i & 64) ? (state >> 24) : uint32_t(i * 7));
        for (int32_t k : {noisy.K1, noisy.K2, noisy.K3, noisy.K4, noisy.K5}) {
            ASSERT_GE(k, -17);
            ASSERT_LE(k, 16);
        }
    }
}

// ---- streams built bit by bit --------------------------------------------------

TEST(UnpackStream, LiteralThenDistanceOneLengthTenMatchGivesElevenBytes)
{
    // 'x' and the length-10 slot (symbol 277: base 7 + 3) get one bit each,
    // distance slot 0 (distance 1) one bit.
    std::vector<uint8_t> old(1028, 0);
    BitWriter out;
    writeTables(out, lzLengths({{'x', 1}, {277, 1}}, {{0, 1}}), false, 1, false, old, true);
    out.put(0b0, 1); // 'x'
    out.put(0b1, 1); // length 10
    out.put(0b0, 1); // distance 1
    UnpackRun run;
    EXPECT_EQ(run.unpack(out.finish(), 11), Bytes(11, 'x'));
}

TEST(UnpackStream, SizeOneDecodesExactlyOneSymbol)
{
    std::vector<uint8_t> old(1028, 0);
    BitWriter out;
    writeTables(out, lzLengths({{'a', 1}, {'b', 1}}), false, 1, false, old, true);
    out.put(0b01, 2);
    UnpackRun run;
    EXPECT_EQ(run.unpack(out.finish(), 1), text("a"));
}

TEST(UnpackStream, TableWithBit4000AddsToTheOldLengthsModulo16)
{
    std::vector<uint8_t> old(1028, 0);
    BitWriter out;
    // First table: 'a' = 0, 269 (new tables) = 1.
    writeTables(out, lzLengths({{'a', 1}, {kTableChangeSymbol, 1}}), false, 1, false, old, true);
    out.put(0b0, 1); // 'a'
    out.put(0b1, 1); // new tables
    // Second table as changes: 'a' 1 + 15 = 0 (mod 16), 'b' 0 + 2, 269 stays 1.
    // Codes now: 269 = 0, 'b' = 10. Read from zeros instead, 'b' would be
    // 00 and 'a' would have 15 bits: the 10 below would not decode to 'b'.
    writeTables(out, lzLengths({{'b', 2}, {kTableChangeSymbol, 1}}), false, 1, true, old, true);
    out.put(0b10, 2); // 'b'
    UnpackRun run;
    EXPECT_EQ(run.unpack(out.finish(), 2), text("ab"));
}

TEST(UnpackStream, Symbol256AfterATableChangeRepeatsTheLastMatch)
{
    std::vector<uint8_t> old(1028, 0);
    BitWriter out;
    // 'x' 00, length-3 match (270) 01, new tables 10; distance 1 has code 0.
    writeTables(out, lzLengths({{'x', 2}, {kTableChangeSymbol, 2}, {kFirstMatchSymbol, 2}}, {{0, 1}}), false, 1, false, old, true);
    out.put(0b00, 2);    // 'x'
    out.put(0b10, 2);    // length 3 ...
    out.put(0b0, 1);     // ... distance 1: "xxxx"
    out.put(0b01, 2);    // new tables
    writeTables(out, lzLengths({{'y', 1}, {256, 1}}), false, 1, false, old, true);
    out.put(0b1, 1);     // repeat the last match: length 3, distance 1
    out.put(0b0, 1);     // 'y'
    UnpackRun run;
    EXPECT_EQ(run.unpack(out.finish(), 8), text("xxxxxxxy"));
}

TEST(UnpackStream, RepeatCodeAtTheFirstPositionTakesZero)
{
    // Bit-length code: 0..15 and 16 all 5 bits (canonical: value = symbol).
    BitWriter out;
    out.put(0b00, 2);
    for (int s = 0; s < 19; ++s)
        out.put(s <= 16 ? 5 : 0, 4);
    out.put(16, 5);
    out.put(0b11, 2); // repeat "the previous length" 6 times: symbols 0..5 get 0
    for (uint32_t i = 6; i < 374; ++i)
        out.put(i == 'q' || i == 'r' ? 1 : 0, 5);
    out.put(0b0101, 4); // q r q r
    UnpackRun run;
    EXPECT_EQ(run.unpack(out.finish(), 4), text("qrqr"));
}

TEST(UnpackStream, ShortMatchesAndOldDistances)
{
    std::vector<uint8_t> old(1028, 0);
    BitWriter out;
    // Literals a b c d, short match slot 0 (261: distance 1 + 2 extra bits),
    // old distance 1 (257) with a repeat-length slot.
    auto lengths = lzLengths({{'a', 3}, {'b', 3}, {'c', 3}, {'d', 3}, {261, 3}, {257, 3}});
    lengths[346 + 1] = 1; // repeat-length slot 1: base 1 + 2 = 3 bytes
    writeTables(out, lengths, false, 1, false, old, true);
    CanonicalCode code(std::vector<uint8_t>(lengths.begin(), lengths.begin() + kLiteralSymbols));
    for (char c : {'a', 'b', 'c', 'd'})
        code.put(out, uint32_t(c));
    code.put(out, 261);
    out.put(3, 2); // distance 1 + 3 = 4: "ab"
    code.put(out, 257);
    out.put(0, 1); // repeat-length slot 1: 3 bytes at distance 4: "cda"
    UnpackRun run;
    EXPECT_EQ(run.unpack(out.finish(), 9), text("abcdabcda"));
}

TEST(UnpackStream, ExhaustedInputEndsTheMember)
{
    // Zeros decode to "new tables"; the tables read from zeros decode zeros to
    // a literal. With nothing left to read the member ends short instead of
    // decoding a huge size from nothing.
    std::vector<uint8_t> old(1028, 0);
    BitWriter out;
    writeTables(out, lzLengths({{kTableChangeSymbol, 1}, {kFirstMatchSymbol, 1}}, {{0, 1}}), false, 1, false, old, true);
    UnpackRun run;
    Bytes got = run.unpack(out.finish(), 64u << 20, false, false);
    EXPECT_TRUE(got.empty());
}

// ---- members from the test encoder ---------------------------------------------

TEST(UnpackMember, RoundTrips)
{
    struct Case {
        const char* what;
        Bytes data;
        TestEncoder::Options options;
    };
    TestEncoder::Options blocks;
    blocks.blockSymbols = 3000;
    TestEncoder::Options blocksKeep = blocks;
    blocksKeep.keepOld = true;
    TestEncoder::Options audio1, audio2, audio4;
    audio1.audio = audio2.audio = audio4.audio = true;
    audio2.channels = 2;
    audio4.channels = 4;
    audio4.blockSymbols = 5000;
    Bytes mixed = sampleText(700000, 3);
    Bytes image = sampleImage(900000, 4);
    mixed.insert(mixed.end(), image.begin(), image.end());
    const Case cases[] = {
        {"empty", {}, {}},
        {"one byte", text("z"), {}},
        {"text", sampleText(50000), {}},
        {"text with table changes", sampleText(200000, 2), blocks},
        {"text with tables as changes", sampleText(200000, 2), blocksKeep},
        {"1.5 MiB: several flushes", mixed, blocks},
        {"audio, one channel", sampleAudio(40000, 1), audio1},
        {"audio, two channels", sampleAudio(40000, 2), audio2},
        {"audio, four channels, table changes", sampleAudio(60000, 4), audio4},
    };
    for (const Case& c : cases) {
        TestEncoder encoder;
        Bytes packed = encoder.encode(c.data, false, c.options);
        UnpackRun run;
        Bytes got = run.unpack(packed, uint32_t(c.data.size()));
        ASSERT_EQ(got.size(), c.data.size()) << c.what;
        EXPECT_TRUE(got == c.data) << c.what;
    }
}

TEST(UnpackMember, SolidMembersContinueWindowTablesAndModes)
{
    // Noise: the second member can only be short by matching into the first.
    Bytes first(100000);
    uint32_t state = 3;
    for (uint8_t& b : first) {
        state = state * 1664525u + 1013904223u;
        b = uint8_t(state >> 24);
    }
    Bytes second = first;
    Bytes third = sampleAudio(30000, 2);
    Bytes fourth = sampleText(20000, 10);
    TestEncoder encoder;
    TestEncoder::Options lz, audio;
    audio.audio = true;
    audio.channels = 2;
    Bytes p1 = encoder.encode(first, false, lz);
    Bytes p2 = encoder.encode(second, true, lz);
    Bytes p3 = encoder.encode(third, true, audio);
    Bytes p4 = encoder.encode(fourth, true, lz);
    EXPECT_LT(p2.size(), 5000u) << "the second member should be matches into the first";

    UnpackRun run;
    run.unpack(p1, uint32_t(first.size()), false, false); // not wanted: window only
    EXPECT_TRUE(run.unpack(p2, uint32_t(second.size()), true) == second);
    EXPECT_TRUE(run.unpack(p3, uint32_t(third.size()), true) == third);
    EXPECT_TRUE(run.unpack(p4, uint32_t(fourth.size()), true) == fourth);

    // Without the first member the second cannot be decoded.
    UnpackRun fresh;
    EXPECT_FALSE(fresh.unpack(p2, uint32_t(second.size()), false) == second);
}

TEST(UnpackMember, DamagedInputStaysInsideItsBuffersAndEnds)
{
    Bytes data = sampleText(100000, 5);
    TestEncoder encoder;
    TestEncoder::Options options;
    options.blockSymbols = 2000;
    Bytes packed = encoder.encode(data, false, options);
    uint32_t state = 1;
    for (int trial = 0; trial < 40; ++trial) {
        Bytes damaged = packed;
        if (trial % 2) {
            damaged.resize(damaged.size() * trial / 41);
        } else {
            for (int k = 0; k < 5; ++k) {
                state = state * 1664525u + 1013904223u;
                damaged[(state >> 8) % damaged.size()] ^= uint8_t(1 + (state >> 3) % 255);
            }
        }
        UnpackRun run;
        Bytes got = run.unpack(damaged, uint32_t(data.size()));
        EXPECT_LE(got.size(), data.size());
    }
}

} // namespace

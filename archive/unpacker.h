#pragma once
// The unpacker: LZ with a 1 MiB sliding window, literals, lengths and
// distances coded with canonical Huffman codes, plus the audio mode of
// audio_channel.h. One instance per extraction: a solid archive's members
// continue each other's window, tables and history within it.

#include <cstdint>
#include <vector>

#include "archive/audio_channel.h"
#include "archive/format.h"

using archive_format::kWindowMask;
using archive_format::kWindowSize;

// Where the packed bytes of the member being decoded come from.
class PackedSource {
public:
    virtual ~PackedSource() = default;
    // Reads up to count bytes into buffer; returns the count read, 0 at the end
    // (a read error also counts as 0). May decipher whole 16-byte blocks in
    // place, so buffer has room for count rounded up to 16.
    virtual uint32_t readPackedData(uint8_t* buffer, uint32_t count) = 0;
};

// One member for unpackMember.
struct UnpackJob {
    uint32_t unpackedSize = 0;
    // Continues the previous member's window, tables and history (a solid
    // member that is not the first one unpacked since the window was made).
    bool continueSolid = false;
    // The wanted member: its bytes go to output, *delivered counts them.
    // Other members only bring the window and tables up to date.
    bool wanted = false;
    uint8_t* output = nullptr;
    uint32_t* delivered = nullptr;
    // Instead of output: a buffer that grows by the bytes that really come
    // out, so a size the data cannot back costs nothing up front.
    std::vector<uint8_t>* growingOutput = nullptr;
};

// One canonical Huffman code. limit[k] is the first 16-bit left-aligned code
// value that no longer has a length of k or less; firstPos[k] is where the
// symbols of length k start in the symbol list.
struct DecodeTable {
    static constexpr int kRootBits = 10;
    uint32_t symbolCount = 0;
    uint32_t limit[16] = {};
    uint32_t firstPos[16] = {};
    uint16_t symbols[archive_format::kLiteralSymbols] = {};
    // Indexed by the top kRootBits bits of the peeked 16: symbol | length << 16
    // when those bits settle the code, else kSlow | the shortest length possible.
    uint32_t fast[1u << kRootBits] = {};
    static constexpr uint32_t kSlow = 0x80000000u;
};

class Unpacker {
public:
    Unpacker();
    ~Unpacker();
    Unpacker(const Unpacker&) = delete;
    Unpacker& operator=(const Unpacker&) = delete;

    // Decodes the current member into window (kWindowSize bytes) and delivers it
    // as described in UnpackJob. Reads its input only through source.
    void unpackMember(uint8_t* window, const UnpackJob& job, PackedSource& source);

    // Builds table from count code lengths (low 4 bits of each entry).
    static void buildDecodeTable(const uint8_t* lengths, DecodeTable& table, uint32_t count);

    // Returns the same symbol as the limit scan: the shortest length k with
    // b < limit[k] (15 when none), index firstPos[k] + ((b - limit[k-1]) >> (16-k)),
    // symbol 0 for an index past the symbol count.
    uint32_t decodeSymbol(const DecodeTable& table);

    // Test hooks: feed bits from memory without a member around them.
    void startBitInput(PackedSource& source);
    uint32_t peekBits16() const;
    void skipBits(uint32_t n);

private:
    void resetUnpackState(bool continueSolid);
    void refillInput(bool first);
    void readTables();
    void readLastTables();
    void flush();
    void copyMatch(uint32_t length, uint32_t distance);
    bool inputExhausted() const;
    void updateSlowPos();
    bool fastRunLimit(int64_t& stopBelow) const;
    void decodeLzRun();
    void decodeAudioRun();
    // Bits for decodeMatch: from the input buffer (the careful loop) or from
    // the fast runs' bit buffer, loaded and restored only through loadBits
    // and restoreBits.
    struct BufferBits;
    struct FastBits;
    FastBits loadBits() const;
    void restoreBits(const FastBits& in);
    // The match that literal/length symbol s (256..268, 270..297) stands for,
    // its extra bits and second symbol taken from bits; both decode loops use it.
    template <class Bits>
    void decodeMatch(uint32_t s, Bits& bits, uint32_t& length, uint32_t& distance) const;
    void recordMatch(uint32_t length, uint32_t distance);

    // Input buffer on its own heap block, so a sanitizer sees any read past it.
    uint8_t* inBuf_;

    uint8_t* window_ = nullptr;
    PackedSource* source_ = nullptr;
    UnpackJob job_;

    uint32_t writePos_ = 0, flushPos_ = 0;
    int32_t remainingOutput_ = 0;

    // Input: byte position, bit position (0..7), the end of the valid bytes as
    // readLastTables judges it (whether the last tables are read), and the end
    // of the bytes really read (past it everything reads as zero).
    uint32_t inPos_ = 0, inBit_ = 0;
    int32_t validCount_ = 0;
    int32_t dataEnd_ = 0;
    uint32_t slowPos_ = 0; // the main loop takes its slow path from this byte position on

    uint32_t oldDist_[4] = {};
    uint32_t oldDistCounter_ = 0, lastDist_ = 0, lastLength_ = 0;

    DecodeTable literalTable_, distanceTable_, repeatTable_, bitLengthTable_;
    DecodeTable audioTables_[4];
    uint8_t oldLengths_[archive_format::kOldLengths] = {};

    bool audioMode_ = false;
    uint32_t channels_ = 1, currentChannel_ = 0;
    AudioChannel audioChannels_[4];
    int32_t channelDelta_ = 0;
};

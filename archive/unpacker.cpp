#include "archive/unpacker.h"

#include <algorithm>
#include <cstring>

#include "archive/debug_log.h"

namespace {

// Input buffer: refilled in 8 KiB steps; a later refill keeps the last 32
// bytes. 16 bytes of slack past it: peeks load 4 bytes at positions up to
// 8191, and a deciphered final part block may reach 15 bytes past a read.
constexpr uint32_t kInputSize = 8192;
constexpr uint32_t kInputCarry = 32;
constexpr uint32_t kInputAlloc = kInputSize + 16;

// Refill thresholds on the byte position. Between two checks the decoder
// reads at most: one match of the main loop (15 + 5 + 15 + 16 bits), the
// header and bit lengths of a table read (80 bits), one code-length symbol
// with its run (15 + 7 bits). So every peek stays below byte 8192.
constexpr uint32_t kMainLoopRefill = 8162;
constexpr uint32_t kTablesRefill = 8167;
constexpr uint32_t kCodeLengthRefill = 8187;

using namespace archive_format;

// A flush is due when the window is within this many bytes of wrapping onto
// undelivered bytes. Above the longest match, so no match overwrites bytes
// that have not been delivered.
constexpr uint32_t kFlushMargin = 270;
static_assert(kFlushMargin > kMaxMatch);

uint64_t load64be(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

// Code length for the 16-bit value b by the limit scan, from start upwards.
// limit[] never decreases with k, so the scan can start at any length known
// to be too short.
uint32_t codeLength(const DecodeTable& t, uint32_t b, uint32_t start)
{
    uint32_t k = start;
    while (k < 15 && b >= t.limit[k])
        ++k;
    return k;
}

uint32_t codeIndex(const DecodeTable& t, uint32_t b, uint32_t k)
{
    return t.firstPos[k] + ((b - t.limit[k - 1]) >> (16 - k));
}

uint32_t symbolAt(const DecodeTable& t, uint32_t index)
{
    return t.symbols[index < t.symbolCount ? index : 0];
}

// The one symbol decoder: decodes from the top-aligned 16 bits b16 (the low
// bit is never part of a code); length receives the code length.
inline uint32_t decodeFrom(const DecodeTable& t, uint32_t b16, uint32_t& length)
{
    uint32_t entry = t.fast[b16 >> (16 - DecodeTable::kRootBits)];
    if (!(entry & DecodeTable::kSlow)) [[likely]] {
        length = entry >> 16;
        return entry & 0xFFFF;
    }
    b16 &= 0xFFFE;
    uint32_t k = codeLength(t, b16, entry & 0xFF);
    length = k;
    return symbolAt(t, codeIndex(t, b16, k));
}

// Copies a match of length bytes from distance back, with the result of the
// byte-by-byte copy through the masked window. Returns the new write position
// (possibly kWindowSize, masked by the caller).
[[gnu::always_inline]] inline uint32_t copyInWindow(uint8_t* window, uint32_t dst, uint32_t length,
                                                  uint32_t distance)
{
    uint32_t src = (dst - distance) & kWindowMask;
    if (dst + length <= kWindowSize && src + length <= kWindowSize) [[likely]] {
        uint8_t* d = window + dst;
        const uint8_t* s = window + src;
        if (src < dst && dst - src < length) {
            // The source runs into the bytes being written: a pattern of
            // (dst - src) bytes repeats.
            uint32_t period = dst - src;
            if (period == 1) {
                std::memset(d, *s, length);
            } else if (period >= 8) {
                // Each 8-byte step reads bytes at least 8 behind: already written.
                uint32_t done = 0;
                for (; done + 8 <= length; done += 8)
                    std::memcpy(d + done, s + done, 8);
                for (; done < length; ++done)
                    d[done] = s[done];
            } else {
                for (uint32_t i = 0; i < length; ++i)
                    d[i] = s[i];
            }
        } else if (length >= 4 && length <= 16) {
            // Apart, or the source ahead of the destination: every source
            // byte is read before any is written, as a forward byte copy reads
            // only bytes not yet overwritten. Two overlapping pieces cover the
            // match exactly; nothing past it is touched (the window ahead of
            // the write position is history that far matches still read).
            uint32_t piece = length >= 8 ? 8 : 4;
            uint64_t head = 0, tail = 0;
            std::memcpy(&head, s, piece);
            std::memcpy(&tail, s + length - piece, piece);
            std::memcpy(d, &head, piece);
            std::memcpy(d + length - piece, &tail, piece);
            if (length > 2 * piece) {
                uint64_t middle;
                std::memcpy(&middle, s + 8, 8); // 16 bytes at most: the middle piece
                std::memcpy(d + 8, &middle, 8);
            }
        } else {
            std::memmove(d, s, length);
        }
        return dst + length;
    }
    for (uint32_t i = 0; i < length; ++i) {
        window[dst] = window[src];
        dst = (dst + 1) & kWindowMask;
        src = (src + 1) & kWindowMask;
    }
    return dst;
}

} // namespace

Unpacker::Unpacker() : inBuf_(new uint8_t[kInputAlloc]()) {}

Unpacker::~Unpacker()
{
    delete[] inBuf_;
}

// ---- bit input: most significant bit first --------------------------------

uint32_t Unpacker::peekBits16() const
{
    const uint8_t* p = inBuf_ + inPos_;
    uint32_t word = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    return (word << inBit_) >> 16;
}

void Unpacker::skipBits(uint32_t n)
{
    inBit_ += n;
    inPos_ += inBit_ >> 3;
    inBit_ &= 7;
}

void Unpacker::startBitInput(PackedSource& source)
{
    source_ = &source;
    inPos_ = inBit_ = 0;
    refillInput(true);
}

void Unpacker::updateSlowPos()
{
    slowPos_ = dataEnd_ < int32_t(kMainLoopRefill + 1) ? uint32_t(std::max(dataEnd_, 0)) : kMainLoopRefill + 1;
}

bool Unpacker::inputExhausted() const
{
    return int64_t(inPos_) > dataEnd_ || (int64_t(inPos_) == dataEnd_ && inBit_ != 0);
}

void Unpacker::refillInput(bool first)
{
    uint8_t* buffer = inBuf_;
    if (first) {
        uint32_t n = source_->readPackedData(buffer, kInputSize);
        validCount_ = int32_t(n);
        dataEnd_ = int32_t(n);
        inPos_ = 0;
    } else {
        std::memmove(buffer, buffer + kInputSize - kInputCarry, kInputCarry);
        inPos_ &= kInputCarry - 1;
        uint32_t n = source_->readPackedData(buffer + kInputCarry, kInputSize - kInputCarry);
        if (n > 0) {
            validCount_ = int32_t(n + kInputCarry);
            dataEnd_ = int32_t(n + kInputCarry);
        } else {
            // Nothing was read: no valid bytes past the current position (so
            // no last table read starts in the carry-over), while the bytes
            // really left are what the carry-over held of the old buffer.
            validCount_ = int32_t(inPos_);
            dataEnd_ -= int32_t(kInputSize - kInputCarry);
        }
    }
    // Past the bytes read everything reads as zero, whatever a damaged member
    // makes the decoder ask for.
    uint32_t end = uint32_t(std::max(dataEnd_, 0));
    std::memset(buffer + end, 0, kInputAlloc - end);
    updateSlowPos();
}

// ---- Huffman tables --------------------------------------------------------

void Unpacker::buildDecodeTable(const uint8_t* lengths, DecodeTable& table, uint32_t count)
{
    uint32_t lengthCount[16] = {};
    for (uint32_t i = 0; i < count; ++i)
        ++lengthCount[lengths[i] & 15];
    lengthCount[0] = 0;

    // A damaged code must never return a symbol of an earlier table.
    std::memset(table.symbols, 0, sizeof table.symbols);

    // n is the first code of length k + 1, in k + 1 bits; at most 2^k x 600
    // for 298 symbols, so n << (15 - k) stays below 2^25.
    uint32_t nextSlot[16];
    uint32_t n = 0;
    table.limit[0] = 0;
    table.firstPos[0] = 0;
    nextSlot[0] = 0;
    for (int k = 1; k < 16; ++k) {
        n = 2 * (n + lengthCount[k]);
        table.limit[k] = std::min<uint32_t>(n << (15 - k), 0xFFFF);
        table.firstPos[k] = table.firstPos[k - 1] + lengthCount[k - 1];
        nextSlot[k] = table.firstPos[k];
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = lengths[i] & 15;
        if (length)
            table.symbols[nextSlot[length]++] = uint16_t(i);
    }
    table.symbolCount = count;

    // Root table. Entry p covers the 64 values b = p << 6 .. p << 6 | 63. The
    // length for b never falls as b grows, so when its two ends have the same
    // length L <= kRootBits and the same index, every b between has them too:
    // the entry holds the symbol. Otherwise decoding scans the limits from the
    // length at the low end. Valid codes up to kRootBits bits always settle in
    // the root; only longer codes (rare by construction) and damaged tables scan.
    constexpr uint32_t shift = 16 - DecodeTable::kRootBits;
    uint32_t kLow = 1, kHigh = 1;
    for (uint32_t p = 0; p < (1u << DecodeTable::kRootBits); ++p) {
        uint32_t low = p << shift;
        uint32_t high = (low | ((1u << shift) - 1)) & 0xFFFE;
        kLow = codeLength(table, low, kLow);
        kHigh = codeLength(table, high, kHigh);
        if (kLow == kHigh && kLow <= uint32_t(DecodeTable::kRootBits) &&
            codeIndex(table, low, kLow) == codeIndex(table, high, kHigh))
            table.fast[p] = symbolAt(table, codeIndex(table, low, kLow)) | kLow << 16;
        else
            table.fast[p] = DecodeTable::kSlow | kLow;
    }
}

uint32_t Unpacker::decodeSymbol(const DecodeTable& table)
{
    uint32_t length;
    const uint32_t s = decodeFrom(table, peekBits16(), length);
    skipBits(length);
    return s;
}

void Unpacker::readTables()
{
    if (inPos_ > kTablesRefill)
        refillInput(false);
    uint32_t b = peekBits16();
    audioMode_ = (b & kTableAudioBit) != 0;
    if (!(b & kTableKeepOldBit))
        std::memset(oldLengths_, 0, sizeof oldLengths_);
    skipBits(2);

    uint32_t tableSize;
    if (audioMode_) {
        channels_ = ((b >> 12) & 3) + 1;
        if (currentChannel_ >= channels_)
            currentChannel_ = 0;
        skipBits(2);
        tableSize = channels_ * kAudioSymbols;
    } else {
        tableSize = kLzTableSize;
    }

    uint8_t bitLengths[kBitLengthSymbols];
    for (uint8_t& length : bitLengths) {
        length = uint8_t(peekBits16() >> 12);
        skipBits(4);
    }
    buildDecodeTable(bitLengths, bitLengthTable_, kBitLengthSymbols);

    uint8_t lengths[kOldLengths];
    uint32_t i = 0;
    while (i < tableSize) {
        if (inPos_ > kCodeLengthRefill)
            refillInput(false);
        uint32_t s = decodeSymbol(bitLengthTable_);
        if (s < 16) {
            lengths[i] = uint8_t((s + oldLengths_[i]) & 15);
            ++i;
        } else if (s == kRepeatPreviousCode) {
            uint32_t n = (peekBits16() >> 14) + 3;
            skipBits(2);
            // At the first position there is no previous length: take 0.
            for (; n > 0 && i < tableSize; --n, ++i)
                lengths[i] = i > 0 ? lengths[i - 1] : 0;
        } else {
            uint32_t n;
            if (s == kShortZerosCode) {
                n = (peekBits16() >> 13) + 3;
                skipBits(3);
            } else {
                n = (peekBits16() >> 9) + 11;
                skipBits(7);
            }
            for (; n > 0 && i < tableSize; --n, ++i)
                lengths[i] = 0;
        }
    }

    if (audioMode_) {
        for (uint32_t c = 0; c < channels_; ++c)
            buildDecodeTable(lengths + c * kAudioSymbols, audioTables_[c], kAudioSymbols);
    } else {
        buildDecodeTable(lengths, literalTable_, kLiteralSymbols);
        buildDecodeTable(lengths + kLiteralSymbols, distanceTable_, kDistanceSymbols);
        buildDecodeTable(lengths + kLiteralSymbols + kDistanceSymbols, repeatTable_, kRepeatSymbols);
    }
    // Old lengths past this table's size keep the values of an earlier, larger
    // table (a four-channel audio table), ready for a later read that adds to them.
    std::memcpy(oldLengths_, lengths, tableSize);
}

void Unpacker::readLastTables()
{
    if (validCount_ < int32_t(inPos_) + 5)
        return;
    if (audioMode_) {
        if (decodeSymbol(audioTables_[currentChannel_]) == kAudioTableChangeSymbol)
            readTables();
    } else if (decodeSymbol(literalTable_) == kTableChangeSymbol) {
        readTables();
    }
}

// ---- state, output ---------------------------------------------------------

void Unpacker::resetUnpackState(bool continueSolid)
{
    inPos_ = inBit_ = 0;
    if (continueSolid)
        return;
    currentChannel_ = 0;
    channelDelta_ = 0;
    for (AudioChannel& channel : audioChannels_)
        channel = AudioChannel();
    std::memset(oldDist_, 0, sizeof oldDist_);
    std::memset(oldLengths_, 0, sizeof oldLengths_);
    oldDistCounter_ = lastDist_ = lastLength_ = 0;
    writePos_ = flushPos_ = 0;
    std::memset(window_, 0, kWindowSize);
}

void Unpacker::flush()
{
    uint32_t writePos = writePos_ & kWindowMask;
    if (job_.wanted) {
        uint32_t count = (writePos - flushPos_) & kWindowMask;
        if (uint64_t(*job_.delivered) + count > job_.unpackedSize) {
            ARCHIVE_LOG("Fatal! Buffer overrun during decompression!");
            remainingOutput_ = -1;
        } else if (job_.growingOutput) {
            std::vector<uint8_t>& out = *job_.growingOutput;
            if (writePos < flushPos_) {
                out.insert(out.end(), window_ + flushPos_, window_ + kWindowSize);
                out.insert(out.end(), window_, window_ + writePos);
            } else {
                out.insert(out.end(), window_ + flushPos_, window_ + writePos);
            }
            *job_.delivered += count;
        } else {
            uint8_t* out = job_.output + *job_.delivered;
            if (writePos < flushPos_) {
                uint32_t tail = kWindowSize - flushPos_;
                std::memcpy(out, window_ + flushPos_, tail);
                std::memcpy(out + tail, window_, writePos);
            } else {
                std::memcpy(out, window_ + flushPos_, count);
            }
            *job_.delivered += count;
        }
    }
    flushPos_ = writePos;
}

// Every match becomes the last match and enters the distance history.
void Unpacker::recordMatch(uint32_t length, uint32_t distance)
{
    lastLength_ = length;
    oldDist_[oldDistCounter_ & 3] = distance;
    ++oldDistCounter_;
    lastDist_ = distance;
}

void Unpacker::copyMatch(uint32_t length, uint32_t distance)
{
    recordMatch(length, distance);
    remainingOutput_ -= int32_t(length);
    writePos_ = copyInWindow(window_, writePos_ & kWindowMask, length, distance);
}

// ---- one symbol to one match -------------------------------------------------

// The fast runs' input: a 64-bit bit buffer. `count` bits at the top of
// `bits` are the input from bit position 8 * pos - count on; pos is the first
// byte not yet loaded. Bits below them are zero or the input that follows, so
// a top-up may OR over them. After each top-up it holds at least 56 bits, and
// a symbol with all its extra bits takes at most 15 + 5 + 15 + 16 = 51.
struct Unpacker::FastBits {
    uint64_t bits;
    uint32_t pos;
    uint32_t count;

    // The position of the next bit, in bits from the buffer start.
    uint64_t bitPos() const { return uint64_t(pos) * 8 - count; }
    // Loads the eight bytes at pos, an address known before the symbol before
    // is decoded, so the load is off the chain from one symbol to the next.
    void topUp(const uint8_t* in)
    {
        bits |= load64be(in + pos) >> count;
        pos += (63 - count) >> 3;
        count |= 56;
    }
    void drop(uint32_t n)
    {
        bits <<= n;
        count -= n;
    }
    // For decodeMatch.
    uint32_t take(uint32_t n)
    {
        if (n == 0)
            return 0;
        const uint32_t x = uint32_t(bits >> (64 - n));
        drop(n);
        return x;
    }
    uint32_t decode(const DecodeTable& t)
    {
        uint32_t n;
        const uint32_t s = decodeFrom(t, uint32_t(bits >> 48), n);
        drop(n);
        return s;
    }
};

// The bit buffer from the input position, and back: the only ways in and
// out of a fast run.
inline Unpacker::FastBits Unpacker::loadBits() const
{
    return FastBits{load64be(inBuf_ + inPos_) << inBit_, inPos_ + 7, 56 - inBit_};
}

inline void Unpacker::restoreBits(const FastBits& in)
{
    const uint32_t bitPos = uint32_t(in.bitPos());
    inPos_ = bitPos >> 3;
    inBit_ = bitPos & 7;
}

// Bits for decodeMatch straight from the input buffer (the careful loop).
struct Unpacker::BufferBits {
    Unpacker& u;
    uint32_t take(uint32_t n)
    {
        if (n == 0)
            return 0;
        uint32_t x = u.peekBits16() >> (16 - n);
        u.skipBits(n);
        return x;
    }
    uint32_t decode(const DecodeTable& t) { return u.decodeSymbol(t); }
};

// Always inlined: in the fast run the bit buffer then stays in registers.
template <class Bits>
[[gnu::always_inline]] inline void Unpacker::decodeMatch(uint32_t s, Bits& bits, uint32_t& length, uint32_t& distance) const
{
    if (s >= kFirstMatchSymbol) {
        uint32_t slot = s - kFirstMatchSymbol;
        length = kLengthBase[slot] + kNewMatchMinLength + bits.take(kLengthBits[slot]);
        uint32_t d = bits.decode(distanceTable_);
        distance = kDistanceBase[d] + 1 + bits.take(kDistanceBits[d]);
        length += newMatchBonus(distance);
    } else if (s == kRepeatLastSymbol) {
        length = lastLength_;
        distance = lastDist_;
    } else if (s < kFirstShortSymbol) {
        distance = oldDist_[(oldDistCounter_ - (s - kRepeatLastSymbol)) & 3];
        uint32_t r = bits.decode(repeatTable_);
        length = kLengthBase[r] + kOldMatchMinLength + bits.take(kLengthBits[r]) + oldMatchBonus(distance);
    } else {
        uint32_t slot = s - kFirstShortSymbol;
        distance = kShortBase[slot] + 1 + bits.take(kShortBits[slot]);
        length = kShortMatchLength;
    }
}

// ---- the member --------------------------------------------------------------

// The flush check of the main loop, folded into the output count for the
// fast runs: while the room up to the flush position stays at kFlushMargin or
// more, no flush is due. Every step writes at most kMaxMatch < kFlushMargin
// bytes, so the room never reaches exactly 0 on the way. Gives the output
// count below which a run must stop; false when a flush is due now.
bool Unpacker::fastRunLimit(int64_t& stopBelow) const
{
    uint32_t room = (flushPos_ - (writePos_ & kWindowMask)) & kWindowMask;
    if (room == 0)
        room = kWindowSize;
    if (room < kFlushMargin)
        return false;
    stopBelow = std::max<int64_t>(0, int64_t(remainingOutput_) - (room - kFlushMargin));
    return true;
}

// The main loop's LZ symbols while nothing special is due: no refill, no
// flush, no table change, output still wanted. Same steps as the loop in
// unpackMember, with the state in registers and the input in the bit buffer.
// Returns at the first thing it does not handle, before consuming it.
void Unpacker::decodeLzRun()
{
    uint8_t* const window = window_;
    int64_t stopBelow;
    if (!fastRunLimit(stopBelow))
        return;
    // Bit position limit: the careful loop takes over at byte slowPos_.
    const uint64_t stopBit = uint64_t(slowPos_) * 8;

    FastBits in = loadBits();
    uint32_t writePos = writePos_;
    int32_t remaining = remainingOutput_;

    while (remaining >= stopBelow && in.bitPos() < stopBit) {
        writePos &= kWindowMask;
        // pos stays below slowPos_ + 8, so the load stays in the buffer's slack.
        in.topUp(inBuf_);

        uint32_t used;
        uint32_t s = decodeFrom(literalTable_, uint32_t(in.bits >> 48), used);
        if (s < kLiterals) {
            window[writePos++] = uint8_t(s);
            --remaining;
            in.drop(used);
            continue;
        }
        if (s == kTableChangeSymbol)
            break;
        in.drop(used);
        uint32_t length, distance;
        decodeMatch(s, in, length, distance);
        recordMatch(length, distance);
        remaining -= int32_t(length);
        writePos = copyInWindow(window, writePos, length, distance);
    }
    restoreBits(in);
    writePos_ = writePos;
    remainingOutput_ = remaining;
}

// The same for audio symbols: one delta per output byte, channels in turn,
// with the same bit buffer and the same folded flush check.
void Unpacker::decodeAudioRun()
{
    uint8_t* const window = window_;
    int64_t stopBelow;
    if (!fastRunLimit(stopBelow))
        return;
    const uint64_t stopBit = uint64_t(slowPos_) * 8;
    const uint32_t channels = channels_;

    FastBits in = loadBits();
    uint32_t writePos = writePos_;
    uint32_t channel = currentChannel_;
    int32_t remaining = remainingOutput_;
    int32_t channelDelta = channelDelta_;

    while (remaining >= stopBelow && in.bitPos() < stopBit) {
        writePos &= kWindowMask;
        in.topUp(inBuf_);
        uint32_t used;
        uint32_t s = decodeFrom(audioTables_[channel], uint32_t(in.bits >> 48), used);
        if (s == kAudioTableChangeSymbol)
            break;
        in.drop(used);
        window[writePos++] = decodeAudioByte(audioChannels_[channel], channelDelta, s);
        if (++channel >= channels)
            channel = 0;
        --remaining;
    }
    restoreBits(in);
    writePos_ = writePos;
    currentChannel_ = channel;
    remainingOutput_ = remaining;
    channelDelta_ = channelDelta;
}

void Unpacker::unpackMember(uint8_t* window, const UnpackJob& job, PackedSource& source)
{
    window_ = window;
    job_ = job;
    source_ = &source;

    resetUnpackState(job.continueSolid);
    refillInput(true);
    if (!job.continueSolid)
        readTables();

    remainingOutput_ = int32_t(job.unpackedSize) - 1;
    while (remainingOutput_ >= 0) {
        if (audioMode_)
            decodeAudioRun();
        else
            decodeLzRun();
        if (remainingOutput_ < 0)
            break;
        writePos_ &= kWindowMask;
        if (inPos_ >= slowPos_) {
            if (inPos_ > kMainLoopRefill)
                refillInput(false);
            // Once every byte of the member has been read, stop: a damaged
            // member ends here instead of decoding zeros (table changes among
            // them could go on for ever) and fails its size or CRC check.
            if (inputExhausted())
                break;
        }
        uint32_t room = (flushPos_ - writePos_) & kWindowMask;
        if (room < kFlushMargin && room != 0)
            flush();

        if (audioMode_) {
            uint32_t s = decodeSymbol(audioTables_[currentChannel_]);
            if (s == kAudioTableChangeSymbol) {
                readTables();
                continue;
            }
            window_[writePos_++] = decodeAudioByte(audioChannels_[currentChannel_], channelDelta_, s);
            if (++currentChannel_ >= channels_)
                currentChannel_ = 0;
            --remainingOutput_;
            continue;
        }

        uint32_t s = decodeSymbol(literalTable_);
        if (s < kLiterals) {
            window_[writePos_++] = uint8_t(s);
            --remainingOutput_;
        } else if (s == kTableChangeSymbol) {
            readTables();
        } else {
            BufferBits bits{*this};
            uint32_t length, distance;
            decodeMatch(s, bits, length, distance);
            copyMatch(length, distance);
        }
    }
    readLastTables();
    flush();
}

/*
 * Builds test archives byte by byte: ArchiveBuilder appends marker, main header, comment, member
 * and raw blocks in call order, filling in CRCs and sizes unless a Member asks for wrong ones.
 * TestEncoder makes compressed member data by turning bytes into tokens, either by hash-chained LZ
 * matching or with an audio delta model. It then builds per-block Huffman tables with
 * huffmanLengths, writes them with writeTables and emits canonical codes through BitWriter.
 * Encoder state (history, hash chains, previous tables, last match, audio channels) carries across
 * encode calls so a solid member can continue from the one before; it is reset when continueSolid
 * is false. Seeded generators give repeatable text, image and audio bytes.
 */
#include "tests/archive/support/archive_fixture.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <queue>
#include <sstream>
#include <stdexcept>

#include "archive/cipher.h"
#include "archive/crc32.h"
#include "archive/format.h"

namespace fixture {

// Writes the low n bits of value most significant first, filling each byte from its top bit and
// starting a new zero byte whenever the bit count reaches a multiple of 8; put(5, 3) on an empty
// writer gives the byte 0xA0.
void BitWriter::put(uint32_t value, uint32_t n)
{
    for (uint32_t i = n; i-- > 0;) {
        if (bits_ % 8 == 0)
            bytes_.push_back(0);
        if ((value >> i) & 1)
            bytes_.back() |= uint8_t(0x80 >> (bits_ % 8));
        ++bits_;
    }
}

// Unused low bits of the last byte stay zero.
Bytes BitWriter::finish()
{
    return bytes_;
}

// Assigns canonical codes: shorter lengths get smaller codes, and within one length symbols take
// consecutive codes in index order; lengths {2, 1, 3, 3} give symbol 1 code 0, symbol 0 code 10,
// and symbols 2 and 3 codes 110 and 111.
CanonicalCode::CanonicalCode(const std::vector<uint8_t>& lengths) : length(lengths), code(lengths.size(), 0)
{
    uint32_t next = 0;
    for (uint32_t len = 1; len <= 15; ++len) {
        for (size_t s = 0; s < lengths.size(); ++s)
            if (lengths[s] == len)
                code[s] = next++;
        // Shifting after each length makes the next length's first code one bit longer than the
        // last code handed out.
        next <<= 1;
    }
}

void CanonicalCode::put(BitWriter& out, uint32_t symbol) const
{
    // A symbol of length 0 has no code, so emitting one means the encoder built its tables
    // wrongly.
    if (symbol >= length.size() || length[symbol] == 0)
        throw std::logic_error("symbol without a code: " + std::to_string(symbol));
    out.put(code[symbol], length[symbol]);
}

// Returns Huffman code lengths for the frequencies, 0 for unused symbols; when the tree comes out
// deeper than maxLength it flattens the frequencies and rebuilds until it fits.
std::vector<uint8_t> huffmanLengths(const std::vector<uint64_t>& freqIn, uint32_t maxLength)
{
    std::vector<uint64_t> freq = freqIn;
    std::vector<uint8_t> lengths(freq.size(), 0);
    for (;;) {
        struct Node {
            uint64_t weight;
            int left, right;
        };
        std::vector<Node> nodes;
        using Item = std::pair<uint64_t, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
        for (size_t s = 0; s < freq.size(); ++s) {
            if (freq[s]) {
                // Leaves mark themselves with left = -1 and keep their symbol in right; heap items
                // pair weight with node index, so equal weights merge in node order and the result
                // is repeatable.
                nodes.push_back({freq[s], -1, int(s)});
                heap.push({freq[s], int(nodes.size() - 1)});
            }
        }
        std::fill(lengths.begin(), lengths.end(), 0);
        if (nodes.empty())
            return lengths;
        // A lone used symbol still needs one bit, since a zero length would mean no code at all.
        if (nodes.size() == 1) {
            lengths[nodes[0].right] = 1;
            return lengths;
        }
        while (heap.size() > 1) {
            Item a = heap.top();
            heap.pop();
            Item b = heap.top();
            heap.pop();
            nodes.push_back({a.first + b.first, a.second, b.second});
            heap.push({a.first + b.first, int(nodes.size() - 1)});
        }
        // Depth of every leaf.
        uint32_t deepest = 0;
        // Walks the tree from the root left on the heap, giving each leaf its depth as its length.
        std::vector<std::pair<int, uint32_t>> stack = {{heap.top().second, 0}};
        while (!stack.empty()) {
            auto [index, depth] = stack.back();
            stack.pop_back();
            const Node& node = nodes[index];
            if (node.left < 0) {
                lengths[node.right] = uint8_t(std::min<uint32_t>(depth, 255));
                deepest = std::max(deepest, depth);
            } else {
                stack.push_back({node.left, depth + 1});
                stack.push_back({node.right, depth + 1});
            }
        }
        if (deepest <= maxLength)
            return lengths;
        // Halving each nonzero frequency while keeping it at least 1 (7 becomes 3, while 2 and 1
        // both become 1) narrows the spread of weights, so repeated passes reach a more level tree
        // and the depth drops within the limit.
        for (uint64_t& f : freq)
            if (f)
                f = (f >> 1) | 1;
    }
}

using namespace archive_format;

namespace {

// The encoder finds matches this far back at most.
constexpr uint32_t kMaxDistance = kWindowSize - 512;

} // namespace

// Writes a table header: an audio bit, a keep-old bit, for audio the channel count less one in 2
// bits, then the bit-length code's lengths in 4 bits each and the table coded with them; each
// entry is sent as its difference from oldLengths, which is then overwritten so the next call
// codes against this table.
void writeTables(BitWriter& out, const std::vector<uint8_t>& lengths, bool audio, uint32_t channels, bool keepOld,
                 std::vector<uint8_t>& oldLengths, bool plainBitLengths)
{
    out.put(audio ? 1 : 0, 1);
    out.put(keepOld ? 1 : 0, 1);
    if (audio)
        out.put(channels - 1, 2);
    // Without keep-old the reader starts from zeros, so the differences are the lengths
    // themselves.
    if (!keepOld)
        std::fill(oldLengths.begin(), oldLengths.end(), 0);
    const size_t size = lengths.size();

    struct Op {
        uint32_t symbol, extra, extraBits;
    };
    std::vector<Op> ops;
    for (size_t i = 0; i < size;) {
        if (!plainBitLengths) {
            size_t run = 0;
            while (i + run < size && lengths[i + run] == 0 && run < 138)
                ++run;
            // Zero runs of 11 to 138 take the long code with run - 11 in 7 bits, and runs of 3 to
            // 10 the short code with run - 3 in 3 bits; 20 zeros become one long-zeros symbol with
            // extra 9.
            if (run >= 11) {
                ops.push_back({kLongZerosCode, uint32_t(run - 11), 7});
                i += run;
                continue;
            }
            if (run >= 3) {
                ops.push_back({kShortZerosCode, uint32_t(run - 3), 3});
                i += run;
                continue;
            }
            // Three to six entries equal to the one before become one repeat symbol with rep - 3
            // in 2 bits; the first entry has nothing to repeat.
            if (i > 0) {
                size_t rep = 0;
                while (i + rep < size && lengths[i + rep] == lengths[i - 1] && rep < 6)
                    ++rep;
                if (rep >= 3) {
                    ops.push_back({kRepeatPreviousCode, uint32_t(rep - 3), 2});
                    i += rep;
                    continue;
                }
            }
        }
        // The difference is taken modulo 16, so length 3 over an old 5 is sent as 14.
        ops.push_back({uint32_t((lengths[i] - oldLengths[i]) & 15), 0, 0});
        ++i;
    }

    std::vector<uint8_t> bitLengths(kBitLengthSymbols, 0);
    // Plain mode gives the 16 difference symbols 4 bits each, so their canonical codes equal their
    // values; the run symbols get no code, which is why plain mode never forms runs.
    if (plainBitLengths) {
        for (int s = 0; s < 16; ++s)
            bitLengths[s] = 4;
    } else {
        std::vector<uint64_t> freq(kBitLengthSymbols, 0);
        for (const Op& op : ops)
            ++freq[op.symbol];
        bitLengths = huffmanLengths(freq, kMaxCodeLength);
    }
    // The reader needs these 4-bit lengths first to rebuild the code used for the ops.
    for (uint8_t len : bitLengths)
        out.put(len, 4);
    CanonicalCode code(bitLengths);
    for (const Op& op : ops) {
        code.put(out, op.symbol);
        if (op.extraBits)
            out.put(op.extra, op.extraBits);
    }
    // oldLengths must be at least as long as lengths.
    std::copy(lengths.begin(), lengths.end(), oldLengths.begin());
}

// Appends data to the history and turns only the new bytes into tokens, so matches may reach back
// into bytes from earlier solid calls; head_ holds the latest position for each 3-byte hash and
// prev_ links each position to the previous one with the same hash.
void TestEncoder::tokenizeLz(const Bytes& data, std::vector<Token>& tokens, uint32_t maxChain)
{
    const size_t start = history_.size();
    history_.insert(history_.end(), data.begin(), data.end());
    const Bytes& buf = history_;
    const size_t end = buf.size();
    constexpr uint32_t kHashBits = 16;
    if (head_.empty())
        head_.assign(1u << kHashBits, -1);
    prev_.resize(end, -1);
    auto hashAt = [&](size_t p) {
        return ((uint32_t(buf[p]) << 10) ^ (uint32_t(buf[p + 1]) << 5) ^ buf[p + 2]) & ((1u << kHashBits) - 1);
    };
    auto insert = [&](size_t p) {
        // The last two positions have no full 3-byte hash and stay out of the chains.
        if (p + 2 < end) {
            uint32_t h = hashAt(p);
            prev_[p] = head_[h];
            head_[h] = int(p);
        }
    };
    size_t p = start;
    while (p < end) {
        uint32_t bestLen = 0, bestDist = 0;
        if (p + 2 < end) {
            int cand = head_[hashAt(p)];
            // Chains run from nearest to farthest, so once a candidate lies past kMaxDistance all
            // later ones do too.
            for (uint32_t chain = 0; cand >= 0 && chain < maxChain; ++chain, cand = prev_[cand]) {
                uint32_t dist = uint32_t(p - size_t(cand));
                if (dist > kMaxDistance)
                    break;
                // Farther matches must be longer by newMatchBonus(dist) to be taken, and the
                // length cap rises by the same amount so the stored length value keeps its range.
                uint32_t adj = newMatchBonus(dist);
                uint32_t maxLen = uint32_t(std::min<size_t>(kMaxLengthValue + kNewMatchMinLength + adj, end - p));
                uint32_t len = 0;
                // The candidate may overlap the current position; the bytes it compares are
                // already in buf.
                while (len < maxLen && buf[cand + len] == buf[p + len])
                    ++len;
                // Only a strictly longer match replaces the best, so among equal lengths the
                // nearest candidate wins.
                if (len >= kNewMatchMinLength + adj && len > bestLen) {
                    bestLen = len;
                    bestDist = dist;
                }
            }
        }
        if (bestLen == 0) {
            // A literal's symbol is the byte value itself.
            tokens.push_back({buf[p]});
            insert(p);
            ++p;
            continue;
        }
        Token t{0};
        // A match with the same length and distance as the previous match is sent as one repeat
        // symbol with no length or distance codes.
        if (bestLen == lastLength_ && bestDist == lastDist_) {
            t.symbol = kRepeatLastSymbol;
        } else {
            uint32_t adj = newMatchBonus(bestDist);
            // Length and distance each go to the highest slot whose base does not exceed the
            // value, with the remainder in that slot's extra bits; the distance is coded as dist -
            // 1.
            uint32_t v = bestLen - adj - kNewMatchMinLength;
            int slot = 27;
            while (kLengthBase[slot] > v)
                --slot;
            t.symbol = kFirstMatchSymbol + uint32_t(slot);
            t.extra = v - kLengthBase[slot];
            t.extraBits = kLengthBits[slot];
            uint32_t dv = bestDist - 1;
            int d = 47;
            while (kDistanceBase[d] > dv)
                --d;
            t.dist = d;
            t.distExtra = dv - kDistanceBase[d];
            t.distExtraBits = kDistanceBits[d];
        }
        tokens.push_back(t);
        // Kept across calls, so the first match of a solid member can repeat the last match of the
        // one before.
        lastLength_ = bestLen;
        lastDist_ = bestDist;
        // Every covered position joins the chains so later matches can start inside this one.
        for (uint32_t i = 0; i < bestLen; ++i)
            insert(p + i);
        p += bestLen;
    }
}

// Encodes data as one or more blocks, each led by its own tables; unless continuing a solid stream
// all model state is cleared first, and continuing needs an earlier call to have left tables
// behind.
Bytes TestEncoder::encode(const Bytes& data, bool continueSolid, const Options& options)
{
    if (!continueSolid) {
        history_.clear();
        head_.clear();
        prev_.clear();
        std::fill(oldLengths_.begin(), oldLengths_.end(), 0);
        lastTable_.clear();
        lastLength_ = lastDist_ = 0;
        currentChannel_ = 0;
        for (AudioChannel& c : audio_)
            c = AudioChannel();
        channelDelta_ = 0;
    }
    BitWriter out;

    std::vector<Token> tokens;
    std::vector<uint32_t> tokenChannel;
    uint32_t channels = options.audio ? options.channels : 1;
    uint32_t channel = currentChannel_;
    if (options.audio) {
        // The reader restarts at channel 0 when the count shrinks below it.
        if (channel >= channels)
            channel = 0;
        // For each byte a probe on a copy of the channel state with delta 0 gives the prediction,
        // the symbol is prediction minus byte modulo 256, and decoding that symbol on the real
        // state both advances it and checks that it gives back the byte.
        for (uint8_t byte : data) {
            AudioChannel probe = audio_[channel];
            int32_t probeDelta = channelDelta_;
            uint8_t predicted = decodeAudioByte(probe, probeDelta, 0);
            uint32_t delta = uint8_t(predicted - byte);
            uint8_t got = decodeAudioByte(audio_[channel], channelDelta_, delta);
            if (got != byte)
                throw std::logic_error("audio model mismatch");
            tokens.push_back({delta});
            tokenChannel.push_back(channel);
            channel = (channel + 1) % channels;
        }
        // prev_ is kept as long as the history, since tokenizeLz indexes it by history position in
        // a later solid LZ call.
        history_.insert(history_.end(), data.begin(), data.end());
        prev_.resize(history_.size(), -1);
    } else {
        tokenizeLz(data, tokens, options.maxChain);
    }

    // blockSymbols splits tokens into blocks with separate tables: 2500 tokens with blockSymbols
    // 1000 make blocks of 1000, 1000 and 500, while 0 makes one block; the loop always runs once
    // so empty data still gets tables.
    size_t blockSize = options.blockSymbols ? options.blockSymbols : std::max<size_t>(tokens.size(), 1);
    bool first = true;
    for (size_t begin = 0; begin < tokens.size() || first; begin += blockSize) {
        size_t end = std::min(tokens.size(), begin + blockSize);
        std::vector<uint8_t> table;
        if (options.audio) {
            table.assign(channels * kAudioSymbols, 0);
            for (uint32_t c = 0; c < channels; ++c) {
                std::vector<uint64_t> freq(kAudioSymbols, 0);
                // The table-change symbol gets a count of 1 so it always has a code, since the
                // next block or solid member starts with it.
                freq[kAudioTableChangeSymbol] = 1;
                for (size_t i = begin; i < end; ++i)
                    if (tokenChannel[i] == c)
                        ++freq[tokens[i].symbol];
                std::vector<uint8_t> l = huffmanLengths(freq);
                std::copy(l.begin(), l.end(), table.begin() + c * kAudioSymbols);
            }
        } else {
            std::vector<uint64_t> lit(kLiteralSymbols, 0), dist(kDistanceSymbols, 0);
            lit[kTableChangeSymbol] = 1;
            for (size_t i = begin; i < end; ++i) {
                ++lit[tokens[i].symbol];
                if (tokens[i].dist >= 0)
                    ++dist[tokens[i].dist];
            }
            table = huffmanLengths(lit);
            std::vector<uint8_t> d = huffmanLengths(dist);
            table.insert(table.end(), d.begin(), d.end());
            // Literal lengths come first, then distance lengths, and zeros pad to the full table
            // size.
            table.resize(kLzTableSize, 0);
        }

        // The table change, coded with the tables in force.
        bool freshStart = first && !continueSolid;
        // Except at the very start of a stream, a new table is announced by the table-change
        // symbol coded with the previous table.
        if (!freshStart) {
            if (lastTable_.empty())
                throw std::logic_error("continuing without earlier tables");
            if (lastAudio_) {
                // Decoded with the table of the channel whose byte is next.
                uint32_t c = first ? currentChannel_ : tokenChannel[begin];
                std::vector<uint8_t> l(lastTable_.begin() + c * kAudioSymbols,
                                       lastTable_.begin() + (c + 1) * kAudioSymbols);
                CanonicalCode(l).put(out, kAudioTableChangeSymbol);
            } else {
                std::vector<uint8_t> l(lastTable_.begin(), lastTable_.begin() + kLiteralSymbols);
                CanonicalCode(l).put(out, kTableChangeSymbol);
            }
        }
        // Keep-old is honoured only when earlier lengths exist to code against.
        writeTables(out, table, options.audio, channels, options.keepOld && !freshStart, oldLengths_);
        lastTable_ = table;
        lastAudio_ = options.audio;
        lastChannels_ = channels;

        if (options.audio) {
            std::vector<CanonicalCode> codes;
            for (uint32_t c = 0; c < channels; ++c)
                codes.emplace_back(std::vector<uint8_t>(table.begin() + c * kAudioSymbols,
                                                        table.begin() + (c + 1) * kAudioSymbols));
            // Each audio symbol uses the code of its own byte's channel.
            for (size_t i = begin; i < end; ++i)
                codes[tokenChannel[i]].put(out, tokens[i].symbol);
        } else {
            CanonicalCode lit(std::vector<uint8_t>(table.begin(), table.begin() + kLiteralSymbols));
            CanonicalCode dist(std::vector<uint8_t>(table.begin() + kLiteralSymbols,
                                                    table.begin() + kLiteralSymbols + kDistanceSymbols));
            for (size_t i = begin; i < end; ++i) {
                const Token& t = tokens[i];
                lit.put(out, t.symbol);
                if (t.extraBits)
                    out.put(t.extra, t.extraBits);
                if (t.dist >= 0) {
                    dist.put(out, uint32_t(t.dist));
                    if (t.distExtraBits)
                        out.put(t.distExtra, t.distExtraBits);
                }
            }
        }
        first = false;
        if (tokens.empty())
            break;
    }
    // Saves where the channel rotation stopped so a solid continuation resumes there.
    currentChannel_ = options.audio ? channel : currentChannel_;
    return out.finish();
}

// Starts from all ones and inverts the final value.
uint32_t crc32Of(const Bytes& data)
{
    return ~crc32Update(0xFFFFFFFFu, data.data(), data.size());
}

// The packed bytes are the data unchanged.
Member stored(const std::string& name, const Bytes& data)
{
    Member m;
    m.name = name;
    m.data = data;
    m.packed = data;
    return m;
}

Member compressed(const std::string& name, const Bytes& data, TestEncoder& encoder, bool continueSolid,
                  const TestEncoder::Options& options)
{
    Member m;
    m.name = name;
    m.data = data;
    m.packed = encoder.encode(data, continueSolid, options);
    m.method = kMethodStored + 3;
    // A solid continuation is marked on the member so the reader keeps its state from the previous
    // member.
    if (continueSolid)
        m.flags |= kMemberSolid;
    return m;
}

// Builds a compressed member whose packed data is only a table header with no symbols after it
// while claiming claimedSize bytes, so decoding yields nothing; the CRC is left unfixed as there
// is no data to match.
Member tablesOnly(const std::string& name, uint32_t claimedSize)
{
    std::vector<uint8_t> old(kOldLengths, 0), lengths(kLzTableSize, 0);
    // Gives two one-bit literal codes and one one-bit distance code, index kLiteralSymbols being
    // the first distance symbol; plain bit lengths send every entry as a single difference symbol.
    lengths[kTableChangeSymbol] = 1;
    lengths[kFirstMatchSymbol] = 1;
    lengths[kLiteralSymbols] = 1;
    BitWriter out;
    writeTables(out, lengths, false, 1, false, old, true);
    Member m;
    m.name = name;
    m.packed = out.finish();
    m.method = kMethodStored + 3;
    m.unpackedSizeOverride = claimedSize;
    m.fixCrc = false;
    return m;
}

// Pads the packed bytes with zeros to whole 16-byte blocks (23 bytes become 32, 16 stay 16) and
// enciphers each block in place with keys from the password; add later records the padded length
// as the packed size.
void encipher(Member& member, const std::string& password)
{
    member.packed.resize((member.packed.size() + 15) & ~size_t(15), 0);
    Cipher cipher;
    cipher.setCryptKeys(password.c_str());
    for (size_t i = 0; i < member.packed.size(); i += 16)
        cipher.encryptBlock(member.packed.data() + i);
    member.flags |= kMemberEncrypted;
}

ArchiveBuilder::ArchiveBuilder(uint16_t mainFlags, Marker marker, size_t mainHeaderExtra)
{
    switch (marker) {
    case Marker::Standard: bytes_.assign(kMarker, kMarker + kMarkerSize); break;
    case Marker::Kelvan: bytes_.assign(kKelvanMarker, kKelvanMarker + kMarkerSize); break;
    case Marker::Old:
        // The old marker is shorter and is zero-padded to the common marker size.
        bytes_.assign(kOldMarker, kOldMarker + sizeof kOldMarker);
        bytes_.resize(kMarkerSize, 0);
        break;
    case Marker::Unknown: bytes_.assign({'P', 'K', 3, 4, 0, 0, 0}); break;
    }
    Bytes header(main_header::kSize + mainHeaderExtra, 0);
    header[main_header::kType] = kMainBlock;
    header[main_header::kFlags] = uint8_t(mainFlags);
    header[main_header::kFlags + 1] = uint8_t(mainFlags >> 8);
    header[main_header::kHeaderSize] = uint8_t(header.size());
    header[main_header::kHeaderSize + 1] = uint8_t(header.size() >> 8);
    // Filler byte i is 0xC0 + i truncated to 8 bits, so the extra area is not all zeros.
    for (size_t i = main_header::kSize; i < header.size(); ++i)
        header[i] = uint8_t(0xC0 + i);
    // The CRC covers only the fixed part after the CRC field, so filler or a comment written into
    // the extra area later leaves it valid; its low 16 bits are stored little-endian.
    uint32_t crc = ~crc32Update(0xFFFFFFFFu, header.data() + 2, main_header::kSize - 2);
    header[0] = uint8_t(crc);
    header[1] = uint8_t(crc >> 8);
    bytes_.insert(bytes_.end(), header.begin(), header.end());
}

namespace {
void put16(Bytes& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}
} // namespace

// Builds a comment block and places it inside the main header's extra area, so the comment is read
// as part of the main header rather than as a separate block.
ArchiveBuilder ArchiveBuilder::withComment(const std::string& text, bool stored, uint16_t mainFlags)
{
    namespace c = comment_header;
    Bytes comment(c::kSize, 0);
    comment[c::kType] = kCommentBlock;
    put16(comment, c::kHeaderSize, uint32_t(c::kSize + text.size()));
    put16(comment, c::kUnpackedSize, uint32_t(text.size()));
    // The byte just before the method holds the version.
    comment[c::kMethod - 1] = kMaxVersion;
    comment[c::kMethod] = stored ? kMethodStored : 0x33;
    // Only the low 16 bits of the text's CRC fit the field.
    put16(comment, c::kCommentCrc, crc32Of(Bytes(text.begin(), text.end())) & 0xFFFF);
    comment.insert(comment.end(), text.begin(), text.end());
    // The header CRC covers everything after its own field, the text included.
    put16(comment, 0, ~crc32Update(0xFFFFFFFFu, comment.data() + 2, comment.size() - 2) & 0xFFFF);

    ArchiveBuilder archive(mainFlags | kMainComment, Marker::Standard, comment.size());
    // Overwrites the filler the constructor put right after the fixed main header.
    std::copy(comment.begin(), comment.end(), archive.bytes_.begin() + kMarkerSize + main_header::kSize);
    return archive;
}

// Appends a member header and then its packed bytes, returning the builder for chaining; sizes and
// the file CRC come from the member unless overrides are set, which is how damaged members are
// made.
ArchiveBuilder& ArchiveBuilder::add(const Member& m)
{
    namespace b = block_header;
    Bytes h(b::kSize, 0);
    h[b::kType] = kMemberBlock;
    put16(h, b::kFlags, m.flags);
    size_t headerSize = b::kSize + m.name.size() + m.afterName.size();
    put16(h, b::kHeaderSize, uint32_t(headerSize));
    // A negative override means none; the test's short stored member writes 4 here while its
    // unpacked size stays 6.
    put32(h, b::kPackedSize, m.packedSizeOverride >= 0 ? uint32_t(m.packedSizeOverride) : uint32_t(m.packed.size()));
    put32(h, b::kUnpackedSize,
          m.unpackedSizeOverride >= 0 ? uint32_t(m.unpackedSizeOverride) : uint32_t(m.data.size()));
    h[b::kHostSystem] = m.hostSystem;
    put32(h, b::kFileCrc, m.fixCrc ? crc32Of(m.data) : m.fileCrc);
    put32(h, b::kFileTime, 0x2D8C6A21); // a file time
    h[b::kVersionNeeded] = m.version;
    h[b::kMethod] = m.method;
    put16(h, b::kNameSize, uint32_t(m.name.size()));
    put32(h, b::kAttributes, m.attributes);
    // The high halves of the sizes sit right after the fixed header, before the name, and both the
    // flag and the header size account for them.
    if (m.largeSizes) {
        put16(h, b::kFlags, m.flags | kMemberLargeSizes);
        put16(h, b::kHeaderSize, uint32_t(headerSize + kLargeSizesBytes));
        h.resize(b::kSize + kLargeSizesBytes);
        put32(h, b::kSize, m.highPacked);
        put32(h, b::kSize + 4, m.highUnpacked);
    }
    h.insert(h.end(), m.name.begin(), m.name.end());
    h.insert(h.end(), m.afterName.begin(), m.afterName.end());
    // The CRC covers the whole header after its CRC field, name and trailing bytes included;
    // without fixHeaderCrc the field stays zero.
    uint32_t crc = ~crc32Update(0xFFFFFFFFu, h.data() + 2, h.size() - 2);
    if (m.fixHeaderCrc)
        put16(h, b::kHeaderCrc, crc & 0xFFFF);
    bytes_.insert(bytes_.end(), h.begin(), h.end());
    bytes_.insert(bytes_.end(), m.packed.begin(), m.packed.end());
    return *this;
}

// Appends a hand-made block whose declared header size may be smaller than the bytes written,
// since the buffer is never shorter than kMinSize; no CRC is written.
ArchiveBuilder& ArchiveBuilder::block(uint8_t type, uint16_t flags, uint16_t headerSize, const Bytes& added,
                                      uint32_t packedSize)
{
    namespace b = block_header;
    Bytes h(std::max<size_t>(headerSize, b::kMinSize), 0);
    h[b::kType] = type;
    put16(h, b::kFlags, flags);
    put16(h, b::kHeaderSize, headerSize);
    // The packed size is written only when the header reaches past its field; packedSize 0 means
    // the length of the appended bytes.
    if (h.size() >= b::kUnpackedSize)
        put32(h, b::kPackedSize, packedSize ? packedSize : uint32_t(added.size()));
    // Bytes from the unpacked-size offset on are the letters A to Z in turn.
    for (size_t i = b::kUnpackedSize; i < h.size(); ++i)
        h[i] = uint8_t(0x41 + i % 26);
    bytes_.insert(bytes_.end(), h.begin(), h.end());
    bytes_.insert(bytes_.end(), added.begin(), added.end());
    return *this;
}

ArchiveBuilder& ArchiveBuilder::raw(const Bytes& bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

void ArchiveBuilder::writeTo(const std::string& path) const
{
    writeFile(path, bytes_);
}

// Each member stores one byte, its index truncated to 8 bits, while claiming claimedSize bytes;
// odd members carry method 0x33 so both stored and compressed paths meet the false size.
Bytes lyingSizesArchive(size_t members, uint32_t claimedSize)
{
    ArchiveBuilder archive;
    for (size_t i = 0; i < members; ++i) {
        Member m = stored("lie" + std::to_string(i) + ".bin", Bytes{uint8_t(i)});
        m.unpackedSizeOverride = claimedSize;
        if (i % 2)
            m.method = 0x33;
        archive.add(m);
    }
    return archive.bytes();
}

namespace {
// A linear congruential step; the top 24 bits are returned because the low bits of such a
// generator repeat with short periods.
uint32_t nextRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}
} // namespace

// Repeatable word soup for a seed, with a digit after about one word in 17.
Bytes sampleText(size_t size, uint32_t seed)
{
    static const char* words[] = {"the ",   "show ",  "torus ", "spiral ",  "of ",    "light ",  "and ",
                                  "mesh ",  "blob ",  "fly ",   "hexagon ", "beam ",  "credits ", "twist ",
                                  "music ", "frame ", "scene ", "camera ",  "fog\n", "vortex ", "hair "};
    Bytes out;
    out.reserve(size);
    uint32_t state = seed;
    while (out.size() < size) {
        const char* w = words[nextRandom(state) % (sizeof words / sizeof *words)];
        for (const char* c = w; *c && out.size() < size; ++c)
            out.push_back(uint8_t(*c));
        if (nextRandom(state) % 17 == 0)
            out.push_back(uint8_t('0' + nextRandom(state) % 10));
    }
    // A digit appended when already at size leaves one byte too many; resize trims it.
    out.resize(size);
    return out;
}

Bytes sampleImage(size_t size, uint32_t seed)
{
    // Smooth gradients with noise, 3 bytes per pixel, rows of 256 pixels.
    Bytes out(size);
    uint32_t state = seed;
    for (size_t i = 0; i < size; ++i) {
        size_t pixel = i / 3, x = pixel % 256, y = pixel / 256;
        // Red grows with x + y, green with 2x, blue with 3y, all wrapping modulo 256; about one
        // byte in eight gets noise of 0 to 4.
        uint32_t base = (i % 3 == 0) ? uint32_t(x + y) : (i % 3 == 1) ? uint32_t(x * 2) : uint32_t(y * 3);
        uint32_t noise = (nextRandom(state) % 8 == 0) ? nextRandom(state) % 5 : 0;
        out[i] = uint8_t(base + noise);
    }
    return out;
}

// Interleaved sine waves, one per channel, each stepping its phase by 0.05 plus 0.01 per channel
// index, with noise 0 to 6; phase holds four channels, so channels must be 1 to 4.
Bytes sampleAudio(size_t size, uint32_t channels, uint32_t seed)
{
    Bytes out(size);
    uint32_t state = seed;
    double phase[4] = {0, 1, 2, 3};
    for (size_t i = 0; i < size; ++i) {
        uint32_t c = uint32_t(i % channels);
        phase[c] += 0.05 + 0.01 * c;
        double v = 100.0 * __builtin_sin(phase[c]) + double(nextRandom(state) % 7);
        // int truncates toward zero and the mask wraps negatives, so -3 becomes 253.
        out[i] = uint8_t(int(v) & 0xFF);
    }
    return out;
}

// Any existing file is truncated.
void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Binary mode keeps "\r\n" line ends as written; callers strip carriage returns themselves.
std::string readTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace fixture

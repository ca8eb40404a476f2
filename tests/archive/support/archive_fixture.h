#pragma once
// Test-side writers for archives: a most-significant-bit-first bit writer,
// table headers, a small encoder for compressed members (LZ and audio mode,
// solid runs) and an archive builder. They write the format from its
// description, independently of the reader, so tests can make exactly the
// bytes a case needs. Also used by the benchmark and for fuzz seeds.

#include <cstdint>
#include <string>
#include <vector>

#include "archive/audio_channel.h"
#include "archive/format.h"

namespace fixture {

using Bytes = std::vector<uint8_t>;

class BitWriter {
public:
    // Appends the low n bits of value, most significant first.
    void put(uint32_t value, uint32_t n);
    // Pads the last byte with zero bits and returns the bytes.
    Bytes finish();
    size_t bitCount() const { return bits_; }

private:
    Bytes bytes_;
    size_t bits_ = 0;
};

// Canonical codes for a set of code lengths: shorter codes first, equal
// lengths in symbol order (the order the reader assigns them).
struct CanonicalCode {
    std::vector<uint8_t> length;
    std::vector<uint32_t> code;
    explicit CanonicalCode(const std::vector<uint8_t>& lengths);
    void put(BitWriter& out, uint32_t symbol) const;
};

// Code lengths (at most 15) for the given symbol frequencies; symbols with
// frequency 0 get length 0. With one used symbol it gets length 1.
std::vector<uint8_t> huffmanLengths(const std::vector<uint64_t>& freq, uint32_t maxLength = 15);

// A table header. lengths holds 374 entries (LZ) or channels x 257 (audio).
// With keepOld the 0x4000 bit is set and lengths are written as changes to
// oldLengths (1028 entries, updated here the way the reader updates its copy).
// plainBitLengths writes every length as a 4-bit symbol (bit-length code:
// 0..15 all of length 4), so a test can follow it by eye; otherwise runs of
// zeros and repeats are coded with symbols 16 to 18.
void writeTables(BitWriter& out, const std::vector<uint8_t>& lengths, bool audio, uint32_t channels, bool keepOld,
                 std::vector<uint8_t>& oldLengths, bool plainBitLengths = false);

// Encoder for compressed members. One object per archive: members of a solid
// run continue its window, history and tables.
class TestEncoder {
public:
    struct Options {
        bool audio = false;       // audio mode instead of LZ
        uint32_t channels = 1;    // audio channels, 1 to 4
        uint32_t blockSymbols = 0; // new tables every this many symbols (0: one table per member)
        bool keepOld = false;     // write later tables as changes to the previous ones
        uint32_t maxChain = 16;   // match search effort
    };
    // Encodes data as the next member. continueSolid: the member continues the
    // previous one (window and tables carry over; the stream starts with a
    // table change); otherwise everything starts afresh.
    Bytes encode(const Bytes& data, bool continueSolid, const Options& options);

private:
    struct Token {
        uint32_t symbol;    // literal/length symbol, or audio delta (256 = table change)
        uint32_t extra = 0; // length extra bits value
        uint32_t extraBits = 0;
        int32_t dist = -1;  // distance symbol
        uint32_t distExtra = 0, distExtraBits = 0;
    };
    void tokenizeLz(const Bytes& data, std::vector<Token>& tokens, uint32_t maxChain);
    Bytes history_; // everything encoded so far in this solid run
    std::vector<uint8_t> oldLengths_ = std::vector<uint8_t>(1028, 0);
    std::vector<uint8_t> lastTable_;
    bool lastAudio_ = false;
    uint32_t lastChannels_ = 1;
    uint32_t lastLength_ = 0, lastDist_ = 0;
    uint32_t currentChannel_ = 0;
    std::vector<int> head_; // match search: last position of each 3-byte hash
    std::vector<int> prev_; // and the position before it with the same hash
    // The audio predictor runs the reader's model: the delta for a byte is
    // what makes the model produce it.
    AudioChannel audio_[4];
    int32_t channelDelta_ = 0;
};

uint32_t crc32Of(const Bytes& data);

struct Member {
    std::string name;
    Bytes data;            // unpacked bytes (for size and CRC)
    Bytes packed;          // packed bytes; for a stored member usually equal to data
    uint8_t method = archive_format::kMethodStored; // else compressed
    uint8_t version = archive_format::kMaxVersion;
    uint16_t flags = archive_format::kHasAddedData;
    Bytes afterName;       // further header fields after the name (counted in the header size)
    bool fixCrc = true;    // false: keep fileCrc as given
    uint32_t fileCrc = 0;
    bool fixHeaderCrc = true;
    int64_t unpackedSizeOverride = -1;
    int64_t packedSizeOverride = -1;
    uint8_t hostSystem = archive_format::kHostUnix;
    uint32_t attributes = 0x20;
    // Header flag kMemberLargeSizes with these high words before the name.
    bool largeSizes = false;
    uint32_t highPacked = 0, highUnpacked = 0;
};

// A stored member.
Member stored(const std::string& name, const Bytes& data);
// A compressed member made with encoder.
Member compressed(const std::string& name, const Bytes& data, TestEncoder& encoder, bool continueSolid = false,
                  const TestEncoder::Options& options = {});
// A compressed member whose packed bytes hold one LZ table and nothing after
// it (no CRC fixed): however many bytes it claims, it decodes to none.
Member tablesOnly(const std::string& name, uint32_t claimedSize);

// Enciphers member.packed with the password (zero-padded to whole blocks) and sets kMemberEncrypted.
void encipher(Member& member, const std::string& password);

class ArchiveBuilder {
public:
    enum class Marker { Standard, Kelvan, Old, Unknown };
    // The main header's check covers its first 13 bytes, as archivers write it.
    explicit ArchiveBuilder(uint16_t mainFlags = 0, Marker marker = Marker::Standard, size_t mainHeaderExtra = 0);
    // An archive whose main header holds a comment block (flag kMainComment)
    // with text, stored or (stored = false) marked compressed.
    static ArchiveBuilder withComment(const std::string& text, bool stored = true, uint16_t mainFlags = 0);
    ArchiveBuilder& add(const Member& member);
    // Any other block: header of headerSize bytes (at least 7), flags, added data.
    ArchiveBuilder& block(uint8_t type, uint16_t flags, uint16_t headerSize, const Bytes& added = {},
                          uint32_t packedSize = 0);
    ArchiveBuilder& raw(const Bytes& bytes);
    const Bytes& bytes() const { return bytes_; }
    void writeTo(const std::string& path) const;

private:
    Bytes bytes_;
};

// members stored members of one byte each whose headers claim claimedSize
// unpacked bytes (compressed: every other one marked compressed): sizes that
// lie, for checking that cost follows the bytes really there.
Bytes lyingSizesArchive(size_t members, uint32_t claimedSize);

// Text and image-like bytes, deterministic.
Bytes sampleText(size_t size, uint32_t seed = 1);
Bytes sampleImage(size_t size, uint32_t seed = 1);
Bytes sampleAudio(size_t size, uint32_t channels, uint32_t seed = 1);

void writeFile(const std::string& path, const Bytes& bytes);
std::string readTextFile(const std::string& path);

} // namespace fixture

/*
 * Walks a whole archive in one pass for the tools: run checks that the path is a regular file and
 * measures it, mainHeader checks the marker and main header (with readComment for a stored
 * comment), then each block from firstBlock_ on has its size, member CRC and data extent checked
 * against the file size. Members the options want go to unpack, which drives one MemberReader made
 * on first need and kept across members so that a solid stream carries over. As that reader's
 * policy, Walk refuses every fault and keeps its kind and reason. Each member and sub-block goes
 * to the visitor; stopping short leaves a one-line reason in result_.problem through fail.
 */
#include "archive/archive_walk.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "archive/crc32.h"
#include "archive/format.h"
#include "archive/member_reader.h"
#include "platform/files.h"

using namespace archive_format;

namespace {

// Suffix for problem lines: at(20) gives " at offset 20".
std::string at(int64_t offset) { return " at offset " + std::to_string(offset); }

// Deleter for file_, so the archive is closed on every return path once the Walk is destroyed.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The tools' walk. As the member reader's policy it ends every member that
// breaks a rule, keeping the reason for the member's one-line problem.
class Walk : public MemberPolicy {
public:
    // Holds references only: options, visitor and result must outlive the Walk.
    Walk(const WalkOptions& options, const WalkVisitor& visit, WalkResult& result)
        : options_(options), visit_(visit), result_(result)
    {
    }
    bool run(const char* path);

private:
    // Returns false so callers can write return fail(...); a non-empty problem also makes
    // walkArchive return false.
    bool fail(const std::string& problem)
    {
        result_.problem = problem;
        return false;
    }
    // Every fault ends the member; fault_ and reason_ are what unpack uses to tell damage from
    // refusal.
    bool goOn(const MemberReport& report) override
    {
        fault_ = report.fault;
        reason_ = report.reason;
        return false;
    }
    // Seeks before each read, so block reads do not depend on where the member reader left the
    // shared file.
    bool readAt(int64_t offset, void* buffer, size_t count)
    {
        return platform::seekFile(file_.get(), offset, SEEK_SET) && std::fread(buffer, 1, count, file_.get()) == count;
    }
    bool mainHeader();
    void readComment(uint16_t mainHeaderSize);
    // Reads the member of block (data at dataStart): unpacks it when wanted,
    // and in a solid archive keeps the stream going through it.
    void unpack(WalkedBlock& block, int64_t dataStart, bool wanted);

    const WalkOptions& options_;
    const WalkVisitor& visit_;
    WalkResult& result_;
    std::unique_ptr<std::FILE, FileCloser> file_;
    int64_t firstBlock_ = 0;
    bool solid_ = false;
    std::unique_ptr<MemberReader> members_;
    // Meaningful only after a failed read.
    MemberFault fault_ = MemberFault::ReadError; // of the member that last failed
    std::string reason_;
    // Empty while the solid stream is intact; holds the first member it broke at.
    std::string chainBroken_; // solid: the member the stream could not be decoded past
};

bool Walk::mainHeader()
{
    const int64_t size = result_.fileSize;
    uint8_t marker[kMarkerSize] = {};
    // The size is checked first so that a file shorter than the marker fails as too short, not as
    // unreadable.
    if (size < int64_t(kMarkerSize) || !readAt(0, marker, sizeof marker))
        return fail("too short to be an archive (" + std::to_string(size) + " bytes)");
    if (std::memcmp(marker, kOldMarker, sizeof kOldMarker) == 0)
        return fail("an archive of the old format, which the reader refuses");
    if (std::memcmp(marker, kMarker, kMarkerSize) != 0 && std::memcmp(marker, kKelvanMarker, kMarkerSize) != 0)
        return fail("not an archive of this format (no marker at offset 0)");
    uint8_t raw[main_header::kSize];
    if (size < int64_t(kMarkerSize + sizeof raw) || !readAt(kMarkerSize, raw, sizeof raw))
        return fail("the main header is cut short by the end of the file");
    const uint16_t headerSize = le16(raw + main_header::kHeaderSize);
    // A size below the fixed part cannot cover the fields just read.
    if (headerSize < main_header::kSize)
        return fail("the main header is damaged (its size is " + std::to_string(headerSize) + " bytes)");
    // The header, comment included, must lie wholly in the file.
    if (int64_t(kMarkerSize) + headerSize > size)
        return fail("the main header runs past the end of the file");
    // The check covers the fixed 13 bytes only, as every archiver computes
    // it; a comment block after them has a check of its own.
    const uint32_t crc = ~crc32Update(0xFFFFFFFFu, raw + 2, sizeof raw - 2);
    // Only the low 16 bits of the inverted CRC are stored and compared.
    if ((crc & 0xFFFF) != le16(raw + main_header::kHeaderCrc))
        return fail("the main header fails its check (damaged)");
    if (le16(raw + main_header::kFlags) & kMainComment)
        readComment(headerSize);
    result_.mainFlags = le16(raw + main_header::kFlags);
    solid_ = (result_.mainFlags & kMainSolid) != 0;
    // Blocks start right after the main header's full size, so a comment inside it is never walked
    // as a block.
    firstBlock_ = int64_t(kMarkerSize) + headerSize;
    result_.isArchive = true;
    return true;
}

void Walk::readComment(uint16_t mainHeaderSize)
{
    namespace c = comment_header;
    result_.hasComment = true;
    // mainHeader has already checked headerSize >= kSize, so this cannot wrap; an empty vector
    // fails the size test below.
    std::vector<uint8_t> block(mainHeaderSize - main_header::kSize);
    // The size test comes first so that block[c::kType] is never read out of range.
    if (block.size() < c::kSize || !readAt(kMarkerSize + main_header::kSize, block.data(), block.size()) ||
        block[c::kType] != kCommentBlock) {
        result_.commentNote = "not found in the main header";
        return;
    }
    // Clamped to the bytes actually present after the main header's fixed part.
    const size_t blockSize = std::min<size_t>(le16(&block[c::kHeaderSize]), block.size());
    const size_t textSize = le16(&block[c::kUnpackedSize]);
    if (block[c::kMethod] != kMethodStored) {
        result_.commentNote = "compressed: not shown";
        return;
    }
    // blockSize >= c::kSize is tested first, so the subtraction cannot wrap; the text must fit in
    // the bytes after the comment's fixed part.
    if (blockSize < c::kSize || textSize > blockSize - c::kSize) {
        result_.commentNote = "damaged: shorter than its size";
        return;
    }
    const uint8_t* text = block.data() + c::kSize;
    if ((~crc32Update(0xFFFFFFFFu, text, textSize) & 0xFFFF) != le16(&block[c::kCommentCrc])) {
        result_.commentNote = "damaged: it fails its check";
        return;
    }
    result_.comment.assign(reinterpret_cast<const char*>(text), textSize);
}

void Walk::unpack(WalkedBlock& block, int64_t dataStart, bool wanted)
{
    const ArchiveEntry& e = block.entry;
    // In a non-solid archive an unwanted member is never read; in a solid one every member passes
    // through the reader to keep the stream going.
    if (!wanted && !solid_)
        return;
    block.unpacked = wanted;
    // Once the stream is broken, no later member is read at all.
    if (solid_ && !chainBroken_.empty()) {
        block.problem = "follows " + printableName(chainBroken_) + " in the solid stream, which cannot be unpacked";
        return;
    }
    if (!members_)
        members_.reset(new MemberReader(file_.get(), solid_, MemberReader::Output::Growing, *this));
    const bool passed = members_->read(e, dataStart, wanted, options_.password.c_str());
    // Only these two faults come after bytes were decoded; every other fault refuses the member
    // first.
    const bool damaged = !passed && (fault_ == MemberFault::Incomplete || fault_ == MemberFault::BadCrc);
    if (!passed && !damaged) {
        // Refused before its bytes came out: a solid stream cannot be decoded past it.
        block.problem = reason_;
        // Only the first break is recorded, so later members all name the same one.
        if (solid_ && chainBroken_.empty())
            chainBroken_ = e.name;
        return;
    }
    // An unwanted member in a solid archive ends here, whether damaged or not, with no problem
    // set.
    if (!wanted)
        return;
    // Tested after the read, so the solid stream still moves through such a member.
    if (e.nameTooLong) {
        block.problem = "its name is longer than 259 bytes: the reader never finds it";
        return;
    }
    if (damaged) {
        // A wrong password spoils a member the same way damage does; the
        // reader tells them apart no better, so the reason names both.
        const bool encrypted = (e.flags & kMemberEncrypted) != 0;
        if (encrypted && options_.password.empty())
            block.problem = "enciphered: give the password (-p)";
        else if (encrypted)
            block.problem = "wrong password or damaged data";
        else
            block.problem = reason_;
        return;
    }
    block.ok = true;
    // Points into the reader's buffer, which the next member's read reuses.
    block.data = members_->data();
    block.size = e.unpackedSize;
}

bool Walk::run(const char* path)
{
    std::error_code ec;
    // The error_code overload does not throw for a missing or unreadable path.
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status))
        return fail("cannot find the file");
    // A pipe or a terminal cannot be walked (the walk seeks); opening a named
    // pipe would also wait for a writer.
    if (!std::filesystem::is_regular_file(status))
        return fail("not a regular file: save it to a file first (the walk needs to seek)");
    file_.reset(std::fopen(path, "rb"));
    if (!file_)
        return fail(std::string("cannot open the file: ") + std::strerror(errno));
    // The size comes from seeking to the end; every later bound is checked against it.
    if (!platform::seekFile(file_.get(), 0, SEEK_END) || (result_.fileSize = platform::tellFile(file_.get())) < 0)
        return fail("cannot tell the file's size");
    if (!mainHeader())
        return false;

    const int64_t size = result_.fileSize;
    int64_t start = firstBlock_;
    size_t memberIndex = 0;
    // The loop ends only when start equals size, because next > size fails below.
    while (start < size) {
        namespace b = block_header;
        uint8_t raw[b::kSize] = {};
        // Near the end fewer than kSize bytes are read; raw is zero-filled, so the missing fields
        // decode as zero.
        const size_t got = size_t(std::min<int64_t>(b::kSize, size - start));
        if (got < b::kMinSize)
            return fail("a block header is cut short by the end of the file" + at(start));
        if (!readAt(start, raw, got))
            return fail("cannot read the block" + at(start));
        const BlockHeader h = decodeBlockHeader(raw);
        const uint8_t type = h.entry.type;
        const uint16_t flags = h.entry.flags;
        const uint16_t headerSize = h.headerSize;
        if (headerSize < b::kMinSize)
            return fail("a damaged block header" + at(start) + " (its size is " + std::to_string(headerSize) + ")");
        if (start + headerSize > size)
            return fail("a block header runs past the end of the file" + at(start));
        const bool hasData = (flags & kHasAddedData) != 0;
        // A block with data must reach offset kUnpackedSize, where the data size is read.
        if (hasData && headerSize < b::kUnpackedSize)
            return fail("a damaged block header" + at(start) + " (too short for its data size)");

        WalkedBlock block;
        block.offset = start;
        block.entry = h.entry;
        ArchiveEntry& e = block.entry;
        if (type == kMemberBlock) {
            ++memberIndex;
            // With large sizes, two extra 32-bit words come before the name.
            const size_t nameAt = b::kSize + (e.largeSizes() ? kLargeSizesBytes : 0);
            if (headerSize < nameAt + h.nameSize)
                return fail("the header of member " + std::to_string(memberIndex) + at(start) +
                            " is damaged (too short for its name)");
            // The whole header is read again, because its CRC runs from byte 2 to its end.
            std::vector<uint8_t> header(headerSize);
            if (!readAt(start, header.data(), header.size()))
                return fail("cannot read the block" + at(start));
            const std::string name(reinterpret_cast<const char*>(header.data()) + nameAt,
                                   std::min<size_t>(h.nameSize, kMaxNameLength));
            const uint32_t crc = ~crc32Update(0xFFFFFFFFu, header.data() + 2, header.size() - 2);
            if ((crc & 0xFFFF) != h.headerCrc)
                return fail("the header of member " + std::to_string(memberIndex) + at(start) + " (" +
                            printableName(name) + ") fails its check (damaged)");
            e.name = name;
            e.nameTooLong = h.nameSize > kMaxNameLength;
            if (e.largeSizes()) {
                e.highPackedSize = le32(header.data() + b::kSize);
                e.highUnpackedSize = le32(header.data() + b::kSize + 4);
            }
        }
        // The high word is set only for members with large sizes: packed 0x10 with high word 1
        // gives 0x100000010.
        const int64_t packed = int64_t(e.packedSize) | int64_t(e.highPackedSize) << 32;
        const int64_t next = start + headerSize + (hasData ? packed : 0);
        if (next > size) {
            const std::string what = type == kMemberBlock ? "the data of " + printableName(e.name) : "a block's data";
            return fail(what + at(start) + " runs past the end of the file (" + std::to_string(packed) +
                        " bytes, " + std::to_string(size - start - headerSize) + " left)");
        }
        // Other block types are neither visited nor unpacked, but their extent still counts toward
        // the file.
        if (type == kMemberBlock || type == kSubBlock) {
            if (type == kMemberBlock && options_.wanted)
                unpack(block, start + headerSize, options_.wanted(e));
            // A visitor that stops ends the walk with true and no problem.
            if (!visit_(block))
                return true;
        }
        start = next;
    }
    return true;
}

} // namespace

bool walkArchive(const char* path, const WalkOptions& options, const WalkVisitor& visit, WalkResult& result)
{
    // Cleared first, so nothing from an earlier walk is left in the result.
    result = WalkResult();
    Walk walk(options, visit, result);
    // run returns true both at the end of the file and when the visitor stops; the empty problem
    // then confirms success.
    return walk.run(path) && result.problem.empty();
}

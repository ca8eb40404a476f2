#include "archive/archive_walk.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

#include "archive/cipher.h"
#include "archive/crc32.h"
#include "archive/format.h"
#include "archive/unpacker.h"
#include "platform/files.h"

using namespace archive_format;

namespace {

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

std::string at(int64_t offset) { return " at offset " + std::to_string(offset); }

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The packed bytes of one member, deciphered block by block when it is
// enciphered; the unpacker and the stored copy read only through this.
class MemberSource : public PackedSource {
public:
    MemberSource(std::FILE* file, uint32_t packedSize, const char* password) : file_(file), remaining_(packedSize)
    {
        if (password) {
            cipher_.setCryptKeys(password);
            decipher_ = true;
        }
    }
    uint32_t readPackedData(uint8_t* buffer, uint32_t count) override
    {
        const uint32_t n = std::min(count, remaining_);
        const uint32_t got = n ? uint32_t(std::fread(buffer, 1, n, file_)) : 0;
        remaining_ -= got;
        if (got < n)
            readFailed_ = true;
        if (decipher_)
            for (uint32_t i = 0; i < got; i += kCipherBlockSize)
                cipher_.decryptBlock(buffer + i);
        return got;
    }
    bool readFailed() const { return readFailed_; }

private:
    std::FILE* file_;
    uint32_t remaining_;
    Cipher cipher_;
    bool decipher_ = false;
    bool readFailed_ = false;
};

class Walk {
public:
    Walk(const WalkOptions& options, const WalkVisitor& visit, WalkResult& result)
        : options_(options), visit_(visit), result_(result)
    {
    }
    bool run(const char* path);

private:
    bool fail(const std::string& problem)
    {
        result_.problem = problem;
        return false;
    }
    bool readAt(int64_t offset, void* buffer, size_t count)
    {
        return platform::seekFile(file_.get(), offset, SEEK_SET) && std::fread(buffer, 1, count, file_.get()) == count;
    }
    bool mainHeader();
    void readComment(uint16_t mainHeaderSize);
    // Unpacks the member whose header starts at `start` (data at dataStart) into block.
    void unpack(WalkedBlock& block, int64_t dataStart, bool wanted);

    const WalkOptions& options_;
    const WalkVisitor& visit_;
    WalkResult& result_;
    std::unique_ptr<std::FILE, FileCloser> file_;
    int64_t firstBlock_ = 0;
    bool solid_ = false;
    std::unique_ptr<uint8_t, decltype(&std::free)> window_{nullptr, &std::free};
    std::unique_ptr<Unpacker> unpacker_;
    bool unpackedBefore_ = false; // the window holds a member this walk unpacked
    std::string chainBroken_;     // solid: the member the stream could not be decoded past
    std::vector<uint8_t> output_;
};

bool Walk::mainHeader()
{
    const int64_t size = result_.fileSize;
    uint8_t marker[kMarkerSize] = {};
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
    if (headerSize < main_header::kSize)
        return fail("the main header is damaged (its size is " + std::to_string(headerSize) + " bytes)");
    if (int64_t(kMarkerSize) + headerSize > size)
        return fail("the main header runs past the end of the file");
    // The check covers the fixed 13 bytes only, as every archiver computes
    // it; a comment block after them has a check of its own.
    const uint32_t crc = ~crc32Update(0xFFFFFFFFu, raw + 2, sizeof raw - 2);
    if ((crc & 0xFFFF) != le16(raw + main_header::kHeaderCrc))
        return fail("the main header fails its check (damaged)");
    if (le16(raw + main_header::kFlags) & kMainComment)
        readComment(headerSize);
    result_.mainFlags = le16(raw + main_header::kFlags);
    solid_ = (result_.mainFlags & kMainSolid) != 0;
    firstBlock_ = int64_t(kMarkerSize) + headerSize;
    result_.isArchive = true;
    return true;
}

void Walk::readComment(uint16_t mainHeaderSize)
{
    namespace c = comment_header;
    result_.hasComment = true;
    std::vector<uint8_t> block(mainHeaderSize - main_header::kSize);
    if (block.size() < c::kSize || !readAt(kMarkerSize + main_header::kSize, block.data(), block.size()) ||
        block[c::kType] != kCommentBlock) {
        result_.commentNote = "not found in the main header";
        return;
    }
    const size_t blockSize = std::min<size_t>(le16(&block[c::kHeaderSize]), block.size());
    const size_t textSize = le16(&block[c::kUnpackedSize]);
    if (block[c::kMethod] != kMethodStored) {
        result_.commentNote = "compressed: not shown";
        return;
    }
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
    const bool compressed = e.method != kMethodStored;
    // A solid stream runs through every member: the reader checks them all
    // and decodes every compressed one.
    if (!wanted && !solid_)
        return;
    block.unpacked = wanted;
    auto refuse = [&](const std::string& problem) {
        block.problem = problem;
        if (solid_ && chainBroken_.empty())
            chainBroken_ = e.name;
    };
    if (solid_ && !chainBroken_.empty()) {
        block.problem = "follows " + printableName(chainBroken_) + " in the solid stream, which cannot be unpacked";
        return;
    }
    // The sizes first: nothing is allocated or read for a size the reader
    // refuses or the data cannot back.
    if (e.highUnpackedSize || e.highPackedSize)
        return refuse("64-bit sizes (header flag 0x0100) of more than 4 GiB, which the reader refuses");
    if (e.unpackedSize > kMaxUnpackedSize)
        return refuse("larger than 256 MiB (" + std::to_string(e.unpackedSize) + " bytes), which the reader refuses");
    if (!compressed && wanted && e.unpackedSize > e.packedSize)
        return refuse("damaged: its stored data is shorter than its size");
    if (e.versionNeeded < kMinVersion || e.versionNeeded > kMaxVersion)
        return refuse("needs version " + std::to_string(e.versionNeeded) + ", the reader takes 13 to 20");
    const bool encrypted = (e.flags & kMemberEncrypted) != 0;
    const bool decipher = encrypted && !options_.password.empty();
    if (decipher && e.versionNeeded < kCipherVersion)
        return refuse("enciphered with the older cipher, which the reader refuses");
    if (!window_) {
        window_.reset(static_cast<uint8_t*>(std::malloc(kWindowSize)));
        unpacker_.reset(new (std::nothrow) Unpacker());
        if (!window_ || !unpacker_) {
            window_.reset();
            return refuse("out of memory for the unpacker");
        }
    }
    output_.clear();
    if (wanted && !compressed) {
        // Backed by stored bytes in the file (checked above). Whole cipher
        // blocks are read: room for the last one.
        output_.resize(size_t(e.unpackedSize) + kCipherBlockSize);
    }
    if (!platform::seekFile(file_.get(), dataStart, SEEK_SET))
        return refuse("cannot read its data");
    MemberSource source(file_.get(), e.packedSize, decipher ? options_.password.c_str() : nullptr);
    uint32_t delivered = 0;
    if (!compressed) {
        // Stored bytes never reach the window; only a wanted member is read.
        if (!wanted)
            return;
        const uint32_t want = decipher ? (e.unpackedSize + 15) & ~15u : e.unpackedSize;
        delivered = std::min(source.readPackedData(output_.data(), want), e.unpackedSize);
    } else {
        UnpackJob job;
        job.unpackedSize = e.unpackedSize;
        job.continueSolid = solid_ && (e.flags & kMemberSolid) && unpackedBefore_;
        job.wanted = wanted;
        // The output grows with the bytes that come out; the decoder stops at
        // the end of the packed data, so a size that lies costs nothing.
        job.growingOutput = wanted ? &output_ : nullptr;
        job.delivered = &delivered;
        unpacker_->unpackMember(window_.get(), job, source);
        unpackedBefore_ = true;
    }
    if (!wanted)
        return;
    if (source.readFailed())
        return refuse("cannot read its data");
    if (e.nameTooLong) {
        block.problem = "its name is longer than 259 bytes: the reader never finds it";
        return;
    }
    if (delivered != e.unpackedSize || ~crc32Update(0xFFFFFFFFu, output_.data(), e.unpackedSize) != e.fileCrc) {
        // A wrong password spoils a member the same way damage does; the
        // reader tells them apart no better, so the reason names both.
        if (encrypted && !decipher)
            block.problem = "enciphered: give the password (-p)";
        else if (encrypted)
            block.problem = "wrong password or damaged data";
        else if (delivered != e.unpackedSize)
            block.problem = "damaged data: only " + std::to_string(delivered) + " of " +
                            std::to_string(e.unpackedSize) + " bytes came out";
        else
            block.problem = "damaged data (its CRC-32 does not match)";
        return;
    }
    block.ok = true;
    block.data = output_.data();
    block.size = e.unpackedSize;
}

bool Walk::run(const char* path)
{
    std::error_code ec;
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
    if (!platform::seekFile(file_.get(), 0, SEEK_END) || (result_.fileSize = platform::tellFile(file_.get())) < 0)
        return fail("cannot tell the file's size");
    if (!mainHeader())
        return false;

    const int64_t size = result_.fileSize;
    int64_t start = firstBlock_;
    size_t memberIndex = 0;
    while (start < size) {
        namespace b = block_header;
        uint8_t raw[b::kSize] = {};
        const size_t got = size_t(std::min<int64_t>(b::kSize, size - start));
        if (got < b::kMinSize)
            return fail("a block header is cut short by the end of the file" + at(start));
        if (!readAt(start, raw, got))
            return fail("cannot read the block" + at(start));
        const uint8_t type = raw[b::kType];
        const uint16_t flags = le16(raw + b::kFlags);
        const uint16_t headerSize = le16(raw + b::kHeaderSize);
        if (headerSize < b::kMinSize)
            return fail("a damaged block header" + at(start) + " (its size is " + std::to_string(headerSize) + ")");
        if (start + headerSize > size)
            return fail("a block header runs past the end of the file" + at(start));
        const bool hasData = (flags & kHasAddedData) != 0;
        if (hasData && headerSize < b::kUnpackedSize)
            return fail("a damaged block header" + at(start) + " (too short for its data size)");

        WalkedBlock block;
        block.offset = start;
        ArchiveEntry& e = block.entry;
        e.type = type;
        e.flags = flags;
        e.packedSize = le32(raw + b::kPackedSize);
        if (type == kMemberBlock) {
            ++memberIndex;
            const uint16_t nameSize = le16(raw + b::kNameSize);
            const size_t nameAt = b::kSize + ((flags & kMemberLargeSizes) ? kLargeSizesBytes : 0);
            if (headerSize < nameAt + nameSize)
                return fail("the header of member " + std::to_string(memberIndex) + at(start) +
                            " is damaged (too short for its name)");
            std::vector<uint8_t> header(headerSize);
            if (!readAt(start, header.data(), header.size()))
                return fail("cannot read the block" + at(start));
            const std::string name(reinterpret_cast<const char*>(header.data()) + nameAt,
                                   std::min<size_t>(nameSize, kMaxNameLength));
            const uint32_t crc = ~crc32Update(0xFFFFFFFFu, header.data() + 2, header.size() - 2);
            if ((crc & 0xFFFF) != le16(raw + b::kHeaderCrc))
                return fail("the header of member " + std::to_string(memberIndex) + at(start) + " (" +
                            printableName(name) + ") fails its check (damaged)");
            e.name = name;
            e.nameTooLong = nameSize > kMaxNameLength;
            e.unpackedSize = le32(raw + b::kUnpackedSize);
            e.hostSystem = raw[b::kHostSystem];
            e.fileCrc = le32(raw + b::kFileCrc);
            e.versionNeeded = raw[b::kVersionNeeded];
            e.method = raw[b::kMethod];
            e.attributes = le32(raw + b::kAttributes);
            if (e.largeSizes()) {
                e.highPackedSize = le32(header.data() + b::kSize);
                e.highUnpackedSize = le32(header.data() + b::kSize + 4);
            }
        }
        const int64_t packed = int64_t(e.packedSize) | int64_t(e.highPackedSize) << 32;
        const int64_t next = start + headerSize + (hasData ? packed : 0);
        if (next > size) {
            const std::string what = type == kMemberBlock ? "the data of " + printableName(e.name) : "a block's data";
            return fail(what + at(start) + " runs past the end of the file (" + std::to_string(packed) +
                        " bytes, " + std::to_string(size - start - headerSize) + " left)");
        }
        if (type == kMemberBlock || type == kSubBlock) {
            if (type == kMemberBlock && options_.wanted)
                unpack(block, start + headerSize, options_.wanted(e));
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
    result = WalkResult();
    Walk walk(options, visit, result);
    return walk.run(path) && result.problem.empty();
}

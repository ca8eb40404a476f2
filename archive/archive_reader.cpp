#include "archive/archive_reader.h"
#include "archive/archive_listing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "archive/cipher.h"
#include "archive/crc32.h"
#include "archive/debug_log.h"
#include "archive/format.h"
#include "archive/unpacker.h"
#include "platform/files.h"

using namespace archive_format;

namespace {

struct MainHeader {
    uint16_t headerCrc = 0;
    uint8_t type = 0;
    uint16_t flags = 0;
    uint16_t headerSize = 0;
};

// Every block header is read with this layout, whatever its type.
struct FileHeader {
    uint16_t headerCrc = 0;
    uint8_t type = 0;
    uint16_t flags = 0;
    uint16_t headerSize = 0;
    uint32_t packedSize = 0;
    uint32_t unpackedSize = 0;
    uint8_t hostSystem = 0;
    uint32_t fileCrc = 0;
    uint32_t fileTime = 0;
    uint8_t versionNeeded = 0; // also the member's cipher version
    uint8_t method = 0;
    uint16_t nameSize = 0;
    uint32_t attributes = 0;
};

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

FileHeader decodeFileHeader(const uint8_t* raw)
{
    namespace b = block_header;
    FileHeader h;
    h.headerCrc = le16(raw + b::kHeaderCrc);
    h.type = raw[b::kType];
    h.flags = le16(raw + b::kFlags);
    h.headerSize = le16(raw + b::kHeaderSize);
    h.packedSize = le32(raw + b::kPackedSize);
    h.unpackedSize = le32(raw + b::kUnpackedSize);
    h.hostSystem = raw[b::kHostSystem];
    h.fileCrc = le32(raw + b::kFileCrc);
    h.fileTime = le32(raw + b::kFileTime);
    h.versionNeeded = raw[b::kVersionNeeded];
    h.method = raw[b::kMethod];
    h.nameSize = le16(raw + b::kNameSize);
    h.attributes = le32(raw + b::kAttributes);
    return h;
}

// One extraction (or listing): the archive file, the window, the unpacker and
// the cipher state, all released with the object. Nothing is shared between
// two readers, so they may run side by side.
class ArchiveReader : public PackedSource {
public:
    // Lengths are checked by the caller: path <= kMaxPathLength, name <=
    // kMaxNameLength, password (nullptr: empty) <= kMaxPasswordLength.
    ArchiveReader(const char* archivePath, const char* wantedName, const char* password)
    {
        std::strcpy(archivePath_, archivePath);
        std::strcpy(wantedName_, wantedName);
        if (password)
            std::strcpy(password_, password);
    }
    ~ArchiveReader() override
    {
        std::memset(password_, 0, sizeof password_);
        if (file_)
            std::fclose(file_);
        std::free(window_);
        std::free(output_);
    }
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    const char* wantedName() const { return wantedName_; }
    size_t passwordLength() const { return std::strlen(password_); }

    // Walks the archive to the wanted member and extracts it.
    bool headerWalk();
    // The member's bytes after a successful walk; the caller owns them.
    uint8_t* releaseOutput(uint32_t& size)
    {
        size = delivered_;
        uint8_t* out = output_;
        output_ = nullptr;
        return out;
    }
    // Bytes allocated for the output (kept for the failure summary).
    uint32_t outputSize() const { return outputSize_; }

    bool list(ArchiveListing& listing, std::string& error);

private:
    uint32_t readPackedData(uint8_t* buffer, uint32_t count) override;
    bool readExactly(void* buffer, size_t count) { return std::fread(buffer, 1, count, file_) == count; }
    bool openArchive();
    bool checkSignature();
    void skipRestOfMainHeader();
    int readFileBlock();
    void copyStoredMember();
    bool processMember(bool solidArchive);

    char archivePath_[kMaxPathLength + 1] = {};
    char wantedName_[kMaxNameLength + 1] = {};
    char password_[kMaxPasswordLength + 1] = {};
    std::FILE* file_ = nullptr;
    uint8_t* window_ = nullptr;
    std::unique_ptr<Unpacker> unpacker_;
    Cipher cipher_;
    uint8_t* output_ = nullptr;
    uint32_t outputSize_ = 0; // bytes allocated for output
    uint32_t delivered_ = 0;  // bytes of the wanted member delivered so far
    MainHeader mainHeader_;
    FileHeader fileHeader_;
    int64_t blockStart_ = 0;
    int64_t nextBlock_ = 0;
    char storedName_[kMaxNameLength + 1] = {};
    bool storedNameTooLong_ = false; // such a member can never be the wanted one
    bool memberFound_ = false;
    uint32_t remainingPacked_ = 0;
    uint32_t cipherVersion_ = 0;
    bool readFailed_ = false;       // the last readPackedData met a read error
    bool unpackedThisCall_ = false; // the window holds a member unpacked by this reader
    // Name bytes and any further header fields, read to check the header CRC.
    uint8_t headerRest_[65536];
};

uint32_t ArchiveReader::readPackedData(uint8_t* buffer, uint32_t count)
{
    readFailed_ = false;
    uint32_t got = 0;
    if (count != 0) {
        uint32_t n = std::min(count, remainingPacked_);
        if (!file_)
            return 0;
        got = uint32_t(std::fread(buffer, 1, n, file_));
        remainingPacked_ -= got;
        if (got < n && std::ferror(file_)) {
            // A read error delivers nothing, never a negative count.
            readFailed_ = true;
            std::clearerr(file_);
            return 0;
        }
    }
    if (cipherVersion_ != 0) {
        if (cipherVersion_ < kCipherVersion) {
            ARCHIVE_LOG("Old Crypt() not supported!");
            return got;
        }
        // Block by block from the buffer start; a final part block is
        // deciphered whole, so buffers have room for got rounded up to 16.
        for (uint32_t i = 0; i < got; i += kCipherBlockSize)
            cipher_.decryptBlock(buffer + i);
    }
    return got;
}

bool ArchiveReader::openArchive()
{
    // Only a regular file, opened without waiting: a FIFO or a device where
    // the archive should be fails here as a missing archive does.
    file_ = platform::openRegularFile(archivePath_);
    return file_ != nullptr;
}

bool ArchiveReader::checkSignature()
{
    uint8_t marker[kMarkerSize];
    if (!readExactly(marker, sizeof marker))
        return false;
    if (std::memcmp(marker, kOldMarker, sizeof kOldMarker) == 0) {
        ARCHIVE_LOG("Attention: format as OLD detected! Can't handel archive!");
        return false;
    }
    if (std::memcmp(marker, kMarker, kMarkerSize) != 0 && std::memcmp(marker, kKelvanMarker, kMarkerSize) != 0) {
        ARCHIVE_LOG("unknown archive type (only plain RAR "
                    "supported (normal and solid "
                    "archives), SFX and Volumes "
                    "are NOT supported!)");
        return false;
    }
    uint8_t raw[main_header::kSize];
    if (!readExactly(raw, sizeof raw))
        return false;
    mainHeader_.headerCrc = le16(raw + main_header::kHeaderCrc);
    mainHeader_.type = raw[main_header::kType];
    mainHeader_.flags = le16(raw + main_header::kFlags);
    mainHeader_.headerSize = le16(raw + main_header::kHeaderSize);
    (void)crc32Update(0xFFFFFFFFu, raw + 2, main_header::kSize - 2); // computed, never compared
    return true;
}

void ArchiveReader::skipRestOfMainHeader()
{
    if (mainHeader_.headerSize > main_header::kSize)
        platform::seekFile(file_, mainHeader_.headerSize - main_header::kSize, SEEK_CUR);
}

// Reads block headers until a member (result 32 + name bytes kept) or a
// sub-block (result > 0, its type kept, the file back at its start); other
// blocks are skipped. 0 at the end of the archive, also when a header is cut
// short or damaged beyond walking.
int ArchiveReader::readFileBlock()
{
    for (;;) {
        int64_t start = platform::tellFile(file_);
        if (start < 0)
            return 0;
        blockStart_ = start;
        uint8_t raw[block_header::kSize];
        size_t got = std::fread(raw, 1, sizeof raw, file_);
        if (got == 0) {
            platform::seekFile(file_, start, SEEK_SET);
            return 0;
        }
        if (got < sizeof raw)
            return 0;
        FileHeader h = decodeFileHeader(raw);
        uint32_t crc = crc32Update(0xFFFFFFFFu, raw + 2, sizeof raw - 2);
        if (h.headerSize < block_header::kMinSize)
            return 0;
        // 64-bit: a huge packed size cannot wrap below the block start.
        int64_t next = start + h.headerSize + ((h.flags & kHasAddedData) ? int64_t(h.packedSize) : 0);
        if (next <= start)
            return 0;
        nextBlock_ = next;

        if (h.type == kMemberBlock) {
            if (!readExactly(headerRest_, h.nameSize))
                return 0;
            size_t kept = std::min<size_t>(h.nameSize, kMaxNameLength);
            std::memcpy(storedName_, headerRest_, kept);
            storedName_[kept] = '\0';
            storedNameTooLong_ = h.nameSize > kMaxNameLength;
            // The check value covers the whole header: fields after the name
            // (a comment, times) too when the header holds them.
            size_t checked = h.nameSize;
            if (h.headerSize > block_header::kSize + h.nameSize) {
                size_t extra = h.headerSize - block_header::kSize - h.nameSize;
                checked += std::fread(headerRest_ + h.nameSize, 1, extra, file_);
            }
            crc = crc32Update(crc, headerRest_, checked);
            if ((~crc & 0xFFFF) != h.headerCrc)
                ARCHIVE_LOG("file header broken");
            fileHeader_ = h;
            return int(block_header::kSize + kept);
        }
        if (h.type == kSubBlock) {
            fileHeader_ = h;
            platform::seekFile(file_, start, SEEK_SET);
            return int(got);
        }
        if (!platform::seekFile(file_, next, SEEK_SET))
            return 0;
    }
}

void ArchiveReader::copyStoredMember()
{
    if (!memberFound_)
        return;
    const uint32_t size = fileHeader_.unpackedSize;
    if (cipherVersion_ >= kCipherVersion) {
        // Enciphered data is whole 16-byte blocks: read the block the member
        // ends in completely, decipher, deliver the unpacked size.
        uint32_t rounded = (size + 15) & ~15u;
        uint8_t* blocks = static_cast<uint8_t*>(std::malloc(rounded + kCipherBlockSize));
        if (!blocks) {
            ARCHIVE_LOG("can't allocate memory for the file decompression");
            return;
        }
        uint32_t got = readPackedData(blocks, rounded);
        delivered_ = std::min(got, size);
        std::memcpy(output_, blocks, delivered_);
        std::free(blocks);
    } else {
        delivered_ = readPackedData(output_, size);
    }
    if (readFailed_)
        ARCHIVE_LOG("Read error of stored file!");
}

// The data of the member just read: unpacked (or copied) when it is the
// wanted one or the archive is solid, and checked when it is the wanted one.
bool ArchiveReader::processMember(bool solidArchive)
{
    const FileHeader& h = fileHeader_;
    if (solidArchive || memberFound_) {
        if (h.unpackedSize > kMaxUnpackedSize) {
            ARCHIVE_LOGF("File >%s< too large (%u Bytes) - refused!", storedName_, h.unpackedSize);
            return false;
        }
    }
    if (memberFound_) {
        // At least one byte, so a zero-length member still gets a valid block.
        output_ = static_cast<uint8_t*>(std::malloc(std::max<uint32_t>(h.unpackedSize, 1)));
        if (!output_) {
            ARCHIVE_LOG("can't allocate memory for the file decompression");
            return false;
        }
        outputSize_ = h.unpackedSize;
        delivered_ = 0;
    }
    if (!solidArchive && !memberFound_)
        return true;

    if (h.versionNeeded < kMinVersion || h.versionNeeded > kMaxVersion) {
        ARCHIVE_LOG("unknown compression method");
        return false;
    }
    cipherVersion_ = 0;
    if (password_[0] && (h.flags & kMemberEncrypted)) {
        cipherVersion_ = h.versionNeeded;
        if (cipherVersion_ != 0)
            cipher_.setCryptKeys(password_);
    }
    remainingPacked_ = h.packedSize;
    // The data starts after the whole header, which may hold fields after the name.
    platform::seekFile(file_, blockStart_ + h.headerSize, SEEK_SET);

    if (h.method == kMethodStored) {
        if (memberFound_ && h.unpackedSize > h.packedSize) {
            ARCHIVE_LOG("Stored file larger than its packed data - archive damaged!");
            return false;
        }
        copyStoredMember();
    } else {
        UnpackJob job;
        job.unpackedSize = h.unpackedSize;
        // A solid member continues only what this reader has unpacked; the
        // first one unpacked starts afresh.
        job.continueSolid = (h.flags & kMemberSolid) && unpackedThisCall_;
        job.wanted = memberFound_;
        job.output = output_;
        job.delivered = &delivered_;
        unpacker_->unpackMember(window_, job, *this);
        unpackedThisCall_ = true;
    }

    if (!memberFound_)
        return true;
    if (delivered_ != h.unpackedSize) {
        ARCHIVE_LOGF("Only %u of %u Bytes extracted - file incomplete!", delivered_, h.unpackedSize);
        return false;
    }
    uint32_t crc = ~crc32Update(0xFFFFFFFFu, output_, h.unpackedSize);
    if (crc != h.fileCrc) {
        ARCHIVE_LOG("CRC32 error - file couldn't be decompressed correctly!");
        return false;
    }
    return true;
}

bool ArchiveReader::headerWalk()
{
    memberFound_ = false;
    if (!openArchive()) {
        ARCHIVE_LOG("Error opening file.");
        return false;
    }
    if (!checkSignature()) {
        ARCHIVE_LOG("Not a RAR file");
        std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    window_ = static_cast<uint8_t*>(std::malloc(kWindowSize));
    unpacker_.reset(new (std::nothrow) Unpacker());
    if (!window_ || !unpacker_) {
        ARCHIVE_LOG("Can't allocate memory for decompression!");
        return false;
    }
    skipRestOfMainHeader();

    unpackedThisCall_ = false;
    const bool solidArchive = (mainHeader_.flags & kMainSolid) != 0;
    if (readFileBlock() <= 0)
        return false;
    for (;;) {
        if (fileHeader_.type == kSubBlock) {
            ARCHIVE_LOG("Sorry, sub-headers not supported.");
            return false;
        }
        memberFound_ = !storedNameTooLong_ && memberNamesMatch(wantedName_, storedName_);
        if (!processMember(solidArchive))
            return false;
        platform::seekFile(file_, nextBlock_, SEEK_SET);
        if (memberFound_)
            return true;
        if (readFileBlock() <= 0)
            return false;
    }
}

bool ArchiveReader::list(ArchiveListing& listing, std::string& error)
{
    listing = ArchiveListing();
    if (!openArchive()) {
        error = "cannot open the file";
        return false;
    }
    if (!checkSignature()) {
        error = "not an archive this reader takes (see the debug log)";
        return false;
    }
    listing.mainFlags = mainHeader_.flags;
    skipRestOfMainHeader();
    while (readFileBlock() > 0) {
        const FileHeader& h = fileHeader_;
        ArchiveEntry entry;
        entry.type = h.type;
        if (h.type == kMemberBlock) {
            entry.name = storedName_;
            entry.nameTooLong = storedNameTooLong_;
        }
        entry.flags = h.flags;
        entry.packedSize = h.packedSize;
        entry.unpackedSize = h.unpackedSize;
        entry.fileCrc = h.fileCrc;
        entry.hostSystem = h.hostSystem;
        entry.versionNeeded = h.versionNeeded;
        entry.method = h.method;
        entry.attributes = h.attributes;
        listing.entries.push_back(entry);
        if (!platform::seekFile(file_, nextBlock_, SEEK_SET))
            break;
    }
    return true;
}

bool fits(const char* text, size_t maxLength, const char* what)
{
    size_t length = std::strlen(text);
    if (length <= maxLength)
        return true;
    ARCHIVE_LOGF("%s too long (%zu Bytes, at most %zu)!", what, length, maxLength);
    return false;
}

} // namespace

bool memberNamesMatch(const char* wanted, const char* stored)
{
    const uint8_t* a = reinterpret_cast<const uint8_t*>(wanted);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(stored);
    for (;; ++a, ++b) {
        if (nameKeyByte(*a) != nameKeyByte(*b))
            return false;
        if (!*a)
            return true;
    }
}

bool listArchiveMembers(const char* archivePath, ArchiveListing& listing, std::string& error)
{
    listing = ArchiveListing();
    if (!archivePath || std::strlen(archivePath) > kMaxPathLength) {
        error = "the path is longer than the reader takes";
        return false;
    }
    std::unique_ptr<ArchiveReader> reader(new (std::nothrow) ArchiveReader(archivePath, "", nullptr));
    if (!reader) {
        error = "out of memory";
        return false;
    }
    return reader->list(listing, error);
}

int extractArchiveMember(uint8_t** data, uint32_t* size, const char* memberName, const char* archivePath,
                         const char* password)
{
    openDebugLogOnFirstCall();

    if (!data || !size)
        return 0;
    *data = nullptr;
    *size = 0;
    if (!memberName || !archivePath) {
        ARCHIVE_LOG("No member name or archive path given!");
        ARCHIVE_LOGF("Error - couldn't extract >%s< and allocated %u Bytes of unused memory!",
                     memberName ? memberName : "", 0u);
        return 0;
    }
    if (!fits(memberName, kMaxNameLength, "Member name") || !fits(archivePath, kMaxPathLength, "Archive path") ||
        (password && !fits(password, kMaxPasswordLength, "Password"))) {
        ARCHIVE_LOGF("Error - couldn't extract >%.259s< and allocated %u Bytes of unused memory!", memberName, 0u);
        return 0;
    }

    std::unique_ptr<ArchiveReader> reader(new (std::nothrow) ArchiveReader(archivePath, memberName, password));
    if (!reader) {
        ARCHIVE_LOG("Can't allocate memory for decompression!");
        ARCHIVE_LOGF("Error - couldn't extract >%s< and allocated %u Bytes of unused memory!", memberName, 0u);
        return 0;
    }

    // The password never reaches the log in clear: one '*' per character.
    std::string masked(reader->passwordLength(), '*');
    ARCHIVE_LOGF("Extracting >%s< from >%s< (password is >%s<)...", memberName, archivePath, masked.c_str());

    bool ok = reader->headerWalk();
    uint32_t delivered = 0;
    uint8_t* output = ok ? reader->releaseOutput(delivered) : nullptr;
    const uint32_t allocated = reader->outputSize();
    // Clears the password, closes the archive, frees the window (and on
    // failure the output block).
    reader.reset();

    if (ok) {
        *size = delivered;
        ARCHIVE_LOGF("Extracted %u Bytes.", *size);
    } else {
        // The count is the output block that was allocated and is now released.
        ARCHIVE_LOGF("Error - couldn't extract "
                     ">%s<"
                     " and allocated "
                     "%u Bytes"
                     " of unused memory!",
                     memberName, allocated);
    }
    *data = output;
    return ok ? 1 : 0;
}

#include "archive/archive_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "archive/archive_entry.h"
#include "archive/crc32.h"
#include "archive/debug_log.h"
#include "archive/format.h"
#include "archive/member_reader.h"
#include "platform/files.h"

using namespace archive_format;

namespace {

// One extraction: the archive file and the member reader (window, unpacker,
// output block), all released with the object. Nothing is shared between two
// readers, so they may run side by side. As the member reader's policy it
// logs each fault with the line the format's reader has always written.
class ArchiveReader : public MemberPolicy {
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
        members_.reset();
        if (file_)
            std::fclose(file_);
    }
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    size_t passwordLength() const { return std::strlen(password_); }

    // Walks the archive to the wanted member and extracts it.
    bool headerWalk();
    // The member's bytes after a successful walk; the caller owns them.
    uint8_t* releaseOutput(uint32_t& size)
    {
        size = members_->size();
        return members_->releaseBlock();
    }
    // Bytes allocated for the output (kept for the failure summary).
    uint32_t outputSize() const { return members_ ? members_->blockSize() : 0; }

private:
    bool goOn(const MemberReport& report) override;
    void passedUndeciphered() override;
    bool readExactly(void* buffer, size_t count) { return std::fread(buffer, 1, count, file_) == count; }
    bool openArchive();
    bool checkSignature();
    void skipRestOfMainHeader();
    int readFileBlock();

    char archivePath_[kMaxPathLength + 1] = {};
    char wantedName_[kMaxNameLength + 1] = {};
    char password_[kMaxPasswordLength + 1] = {};
    std::FILE* file_ = nullptr;
    std::unique_ptr<MemberReader> members_;
    uint16_t mainFlags_ = 0;
    uint16_t mainHeaderSize_ = 0;
    BlockHeader header_;
    int64_t blockStart_ = 0;
    int64_t nextBlock_ = 0;
    char storedName_[kMaxNameLength + 1] = {};
    bool storedNameTooLong_ = false; // such a member can never be the wanted one
    // Name bytes and any further header fields, read to check the header CRC.
    uint8_t headerRest_[65536];
};

bool ArchiveReader::goOn(const MemberReport& report)
{
    switch (report.fault) {
    case MemberFault::LargeSizes: // never met: this reader takes those header bytes for the name
        return false;
    case MemberFault::TooLarge:
        ARCHIVE_LOGF("File >%s< too large (%u Bytes) - refused!", storedName_, report.entry.unpackedSize);
        return false;
    case MemberFault::NoMemory:
        ARCHIVE_LOG("can't allocate memory for the file decompression");
        return false;
    case MemberFault::Version:
        ARCHIVE_LOG("unknown compression method");
        return false;
    case MemberFault::StoredShort:
        ARCHIVE_LOG("Stored file larger than its packed data - archive damaged!");
        return false;
    case MemberFault::OldCipher: // read as it is; every read says so (passedUndeciphered)
        return true;
    case MemberFault::NoWindow:
        ARCHIVE_LOG("Can't allocate memory for decompression!");
        return false;
    case MemberFault::SeekError: // read on from where the file stands: the checks that follow catch it
        return true;
    case MemberFault::ReadError: // only noted: the size and CRC checks that follow catch it
        if (report.entry.method == kMethodStored)
            ARCHIVE_LOG("Read error of stored file!");
        return true;
    case MemberFault::Incomplete:
        ARCHIVE_LOGF("Only %u of %u Bytes extracted - file incomplete!", report.delivered, report.entry.unpackedSize);
        return false;
    case MemberFault::BadCrc:
        ARCHIVE_LOG("CRC32 error - file couldn't be decompressed correctly!");
        return false;
    }
    return false;
}

void ArchiveReader::passedUndeciphered()
{
    ARCHIVE_LOG("Old Crypt() not supported!");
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
    mainFlags_ = le16(raw + main_header::kFlags);
    mainHeaderSize_ = le16(raw + main_header::kHeaderSize);
    (void)crc32Update(0xFFFFFFFFu, raw + 2, main_header::kSize - 2); // computed, never compared
    return true;
}

void ArchiveReader::skipRestOfMainHeader()
{
    if (mainHeaderSize_ > main_header::kSize)
        platform::seekFile(file_, mainHeaderSize_ - main_header::kSize, SEEK_CUR);
}

// Reads block headers until a member (result 32 + name bytes kept) or a
// sub-block (result > 0, its header kept, the file back at its start); other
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
        BlockHeader h = decodeBlockHeader(raw);
        uint32_t crc = crc32Update(0xFFFFFFFFu, raw + 2, sizeof raw - 2);
        if (h.headerSize < block_header::kMinSize)
            return 0;
        // 64-bit: a huge packed size cannot wrap below the block start.
        int64_t next = start + h.headerSize + ((h.entry.flags & kHasAddedData) ? int64_t(h.entry.packedSize) : 0);
        if (next <= start)
            return 0;
        nextBlock_ = next;

        if (h.entry.type == kMemberBlock) {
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
            header_ = h;
            return int(block_header::kSize + kept);
        }
        if (h.entry.type == kSubBlock) {
            header_ = h;
            platform::seekFile(file_, start, SEEK_SET);
            return int(got);
        }
        if (!platform::seekFile(file_, next, SEEK_SET))
            return 0;
    }
}

bool ArchiveReader::headerWalk()
{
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
    // In a solid archive every member up to the wanted one is read, so that
    // the window and tables carry over; in others the rest are passed over.
    const bool solidArchive = (mainFlags_ & kMainSolid) != 0;
    members_.reset(new (std::nothrow) MemberReader(file_, solidArchive, MemberReader::Output::Block, *this));
    if (!members_ || !members_->makeWindow()) {
        ARCHIVE_LOG("Can't allocate memory for decompression!");
        return false;
    }
    skipRestOfMainHeader();

    if (readFileBlock() <= 0)
        return false;
    for (;;) {
        if (header_.entry.type == kSubBlock) {
            ARCHIVE_LOG("Sorry, sub-headers not supported.");
            return false;
        }
        const bool found = !storedNameTooLong_ && memberNamesMatch(wantedName_, storedName_);
        if (!members_->read(header_.entry, blockStart_ + header_.headerSize, found, password_))
            return false;
        platform::seekFile(file_, nextBlock_, SEEK_SET);
        if (found)
            return true;
        if (readFileBlock() <= 0)
            return false;
    }
}

bool fits(const char* text, size_t maxLength, const char* what)
{
    size_t length = std::strlen(text);
    if (length <= maxLength)
        return true;
    ARCHIVE_LOGF("%s too long (%zu Bytes, at most %zu)!", what, length, maxLength);
    return false;
}

// The summary that ends every failed call. allocated: the output block that
// was allocated and is now released. A name longer than the reader takes is
// cut to the bytes it would have taken.
void logFailure(const char* memberName, uint32_t allocated)
{
    ARCHIVE_LOGF("Error - couldn't extract >%.*s< and allocated %u Bytes of unused memory!", int(kMaxNameLength),
                 memberName, allocated);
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
        logFailure(memberName ? memberName : "", 0);
        return 0;
    }
    if (!fits(memberName, kMaxNameLength, "Member name") || !fits(archivePath, kMaxPathLength, "Archive path") ||
        (password && !fits(password, kMaxPasswordLength, "Password"))) {
        logFailure(memberName, 0);
        return 0;
    }

    std::unique_ptr<ArchiveReader> reader(new (std::nothrow) ArchiveReader(archivePath, memberName, password));
    if (!reader) {
        ARCHIVE_LOG("Can't allocate memory for decompression!");
        logFailure(memberName, 0);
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
        logFailure(memberName, allocated);
    }
    *data = output;
    return ok ? 1 : 0;
}

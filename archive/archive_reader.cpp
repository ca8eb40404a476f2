#include "archive/archive_reader.h"
#include "archive/archive_listing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "archive/cipher.h"
#include "archive/crc32.h"
#include "archive/debug_log.h"
#include "archive/unpacker.h"
#include "platform/files.h"

namespace {

// Block types and flags of the archive headers.
constexpr uint8_t kMemberBlock = 0x74;
constexpr uint8_t kSubBlock = 0x77;
constexpr uint16_t kMainSolid = 0x0008;
constexpr uint16_t kHasAddedData = 0x8000; // packed-size bytes of data follow the header
constexpr uint16_t kEncrypted = 0x0004;
constexpr uint16_t kSolidContinuation = 0x0010;
constexpr uint8_t kMethodStored = 0x30;
constexpr uint32_t kMainHeaderSize = 13;
constexpr uint32_t kBlockHeaderSize = 32;
constexpr size_t kMaxNameLength = 259;
constexpr size_t kMaxPathLength = 255;
constexpr size_t kMaxPasswordLength = 255;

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

// The reader's process-wide state: one extraction at a time.
struct ReaderState {
    char archivePath[kMaxPathLength + 1] = {};
    char wantedName[kMaxNameLength + 1] = {};
    char password[kMaxPasswordLength + 1] = {};
    std::FILE* file = nullptr;
    uint8_t* window = nullptr;
    uint8_t* output = nullptr;
    uint32_t outputSize = 0; // bytes allocated for output
    uint32_t* size = nullptr; // the caller's count: bytes delivered so far
    MainHeader mainHeader;
    FileHeader fileHeader;
    int64_t blockStart = 0;
    int64_t nextBlock = 0;
    char storedName[kMaxNameLength + 1] = {};
    bool storedNameTooLong = false; // such a member can never be the wanted one
    bool memberFound = false;
    uint32_t remainingPacked = 0;
    uint32_t cipherVersion = 0;
    bool readFailed = false;     // the last readPackedData met a read error
    bool unpackedThisCall = false; // the window holds a member unpacked in this call
};

ReaderState state;
Unpacker unpacker;

// Name bytes and any further header fields, read to check the header CRC.
uint8_t headerRest[65536];

uint32_t readPackedData(uint8_t* buffer, uint32_t count)
{
    state.readFailed = false;
    uint32_t got = 0;
    if (count != 0) {
        uint32_t n = std::min(count, state.remainingPacked);
        if (!state.file)
            return 0;
        got = uint32_t(std::fread(buffer, 1, n, state.file));
        state.remainingPacked -= got;
        if (got < n && std::ferror(state.file)) {
            // A read error delivers nothing, never a negative count.
            state.readFailed = true;
            std::clearerr(state.file);
            return 0;
        }
    }
    if (state.cipherVersion != 0) {
        if (state.cipherVersion < 20) {
            ARCHIVE_LOG("Old Crypt() not supported!");
            return got;
        }
        // Block by block from the buffer start; a final part block is
        // deciphered whole, so buffers have room for got rounded up to 16.
        for (uint32_t i = 0; i < got; i += 16)
            decryptBlock(buffer + i);
    }
    return got;
}

class ReaderSource : public PackedSource {
public:
    uint32_t readPackedData(uint8_t* buffer, uint32_t count) override { return ::readPackedData(buffer, count); }
};

bool readExactly(void* buffer, size_t count)
{
    return std::fread(buffer, 1, count, state.file) == count;
}

bool checkSignature()
{
    uint8_t marker[7];
    if (!readExactly(marker, sizeof marker))
        return false;
    if (marker[0] == 0x52 && marker[1] == 0x45 && marker[2] == 0x7E && marker[3] == 0x5E) {
        ARCHIVE_LOG("Attention: format as OLD detected! Can't handel archive!");
        return false;
    }
    static const uint8_t kMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
    if (std::memcmp(marker, kMarker, 7) != 0 && std::memcmp(marker, "Kelvan!", 7) != 0) {
        ARCHIVE_LOG("unknown archive type (only plain RAR "
                    "supported (normal and solid "
                    "archives), SFX and Volumes "
                    "are NOT supported!)");
        return false;
    }
    uint8_t raw[kMainHeaderSize];
    if (!readExactly(raw, sizeof raw))
        return false;
    state.mainHeader.headerCrc = le16(raw);
    state.mainHeader.type = raw[2];
    state.mainHeader.flags = le16(raw + 3);
    state.mainHeader.headerSize = le16(raw + 5);
    (void)crc32Update(0xFFFFFFFFu, raw + 2, kMainHeaderSize - 2); // computed, never compared
    return true;
}

FileHeader decodeFileHeader(const uint8_t* raw)
{
    FileHeader h;
    h.headerCrc = le16(raw);
    h.type = raw[2];
    h.flags = le16(raw + 3);
    h.headerSize = le16(raw + 5);
    h.packedSize = le32(raw + 7);
    h.unpackedSize = le32(raw + 11);
    h.hostSystem = raw[15];
    h.fileCrc = le32(raw + 16);
    h.fileTime = le32(raw + 20);
    h.versionNeeded = raw[24];
    h.method = raw[25];
    h.nameSize = le16(raw + 26);
    h.attributes = le32(raw + 28);
    return h;
}

// Reads block headers until a member (result 32 + name bytes kept) or a
// sub-block (result > 0, its type kept, the file back at its start); other
// blocks are skipped. 0 at the end of the archive, also when a header is cut
// short or damaged beyond walking.
int readFileBlock()
{
    for (;;) {
        int64_t start = platform::tellFile(state.file);
        if (start < 0)
            return 0;
        state.blockStart = start;
        uint8_t raw[kBlockHeaderSize];
        size_t got = std::fread(raw, 1, sizeof raw, state.file);
        if (got == 0) {
            platform::seekFile(state.file, start, SEEK_SET);
            return 0;
        }
        if (got < sizeof raw)
            return 0;
        FileHeader h = decodeFileHeader(raw);
        uint32_t crc = crc32Update(0xFFFFFFFFu, raw + 2, sizeof raw - 2);
        if (h.headerSize < 7)
            return 0;
        // 64-bit: a huge packed size cannot wrap below the block start.
        int64_t next = start + h.headerSize + ((h.flags & kHasAddedData) ? int64_t(h.packedSize) : 0);
        if (next <= start)
            return 0;
        state.nextBlock = next;

        if (h.type == kMemberBlock) {
            if (!readExactly(headerRest, h.nameSize))
                return 0;
            size_t kept = std::min<size_t>(h.nameSize, kMaxNameLength);
            std::memcpy(state.storedName, headerRest, kept);
            state.storedName[kept] = '\0';
            state.storedNameTooLong = h.nameSize > kMaxNameLength;
            // The check value covers the whole header: fields after the name
            // (a comment, times) too when the header holds them.
            size_t checked = h.nameSize;
            if (h.headerSize > kBlockHeaderSize + h.nameSize) {
                size_t extra = h.headerSize - kBlockHeaderSize - h.nameSize;
                checked += std::fread(headerRest + h.nameSize, 1, extra, state.file);
            }
            crc = crc32Update(crc, headerRest, checked);
            if ((~crc & 0xFFFF) != h.headerCrc)
                ARCHIVE_LOG("file header broken");
            state.fileHeader = h;
            return int(kBlockHeaderSize + kept);
        }
        if (h.type == kSubBlock) {
            state.fileHeader = h;
            platform::seekFile(state.file, start, SEEK_SET);
            return int(got);
        }
        if (!platform::seekFile(state.file, next, SEEK_SET))
            return 0;
    }
}

void copyStoredMember()
{
    if (!state.memberFound)
        return;
    const uint32_t size = state.fileHeader.unpackedSize;
    if (state.cipherVersion >= 20) {
        // Enciphered data is whole 16-byte blocks: read the block the member
        // ends in completely, decipher, deliver the unpacked size.
        uint32_t rounded = (size + 15) & ~15u;
        uint8_t* blocks = static_cast<uint8_t*>(std::malloc(rounded + 16));
        if (!blocks) {
            ARCHIVE_LOG("can't allocate memory for the file decompression");
            return;
        }
        uint32_t got = readPackedData(blocks, rounded);
        *state.size = std::min(got, size);
        std::memcpy(state.output, blocks, *state.size);
        std::free(blocks);
    } else {
        *state.size = readPackedData(state.output, size);
    }
    if (state.readFailed)
        ARCHIVE_LOG("Read error of stored file!");
}

bool headerWalk()
{
    state.memberFound = false;
    state.file = std::fopen(state.archivePath, "rb");
    if (!state.file) {
        ARCHIVE_LOG("Error opening file.");
        return false;
    }
    if (!checkSignature()) {
        ARCHIVE_LOG("Not a RAR file");
        std::fclose(state.file);
        state.file = nullptr;
        return false;
    }
    state.window = static_cast<uint8_t*>(std::malloc(kWindowSize));
    if (!state.window) {
        ARCHIVE_LOG("Can't allocate memory for decompression!");
        return false;
    }
    if (state.mainHeader.headerSize > kMainHeaderSize)
        platform::seekFile(state.file, state.mainHeader.headerSize - kMainHeaderSize, SEEK_CUR);

    state.unpackedThisCall = false;
    const bool solidArchive = (state.mainHeader.flags & kMainSolid) != 0;
    if (readFileBlock() <= 0)
        return false;
    for (;;) {
        const FileHeader& h = state.fileHeader;
        if (h.type == kSubBlock) {
            ARCHIVE_LOG("Sorry, sub-headers not supported.");
            return false;
        }
        state.memberFound = !state.storedNameTooLong && memberNamesMatch(state.wantedName, state.storedName);

        if (solidArchive || state.memberFound) {
            if (h.unpackedSize > kMaxUnpackedSize) {
                ARCHIVE_LOGF("File >%s< too large (%u Bytes) - refused!", state.storedName, h.unpackedSize);
                return false;
            }
        }
        if (state.memberFound) {
            // At least one byte, so a zero-length member still gets a valid block.
            state.output = static_cast<uint8_t*>(std::malloc(std::max<uint32_t>(h.unpackedSize, 1)));
            if (!state.output) {
                ARCHIVE_LOG("can't allocate memory for the file decompression");
                return false;
            }
            state.outputSize = h.unpackedSize;
            *state.size = 0;
        }

        if (solidArchive || state.memberFound) {
            if (h.versionNeeded < 13 || h.versionNeeded > 20) {
                ARCHIVE_LOG("unknown compression method");
                return false;
            }
            state.cipherVersion = 0;
            if (state.password[0] && (h.flags & kEncrypted)) {
                state.cipherVersion = h.versionNeeded;
                if (state.cipherVersion != 0)
                    setCryptKeys(state.password);
            }
            state.remainingPacked = h.packedSize;
            // The data starts after the whole header, which may hold fields
            // after the name.
            platform::seekFile(state.file, state.blockStart + h.headerSize, SEEK_SET);

            if (h.method == kMethodStored) {
                if (state.memberFound && h.unpackedSize > h.packedSize) {
                    ARCHIVE_LOG("Stored file larger than its packed data - archive damaged!");
                    return false;
                }
                copyStoredMember();
            } else {
                UnpackJob job;
                job.unpackedSize = h.unpackedSize;
                // A solid member continues only what this call has unpacked;
                // the first one unpacked starts afresh.
                job.continueSolid = (h.flags & kSolidContinuation) && state.unpackedThisCall;
                job.wanted = state.memberFound;
                job.output = state.output;
                job.delivered = state.size;
                ReaderSource source;
                unpacker.unpackMember(state.window, job, source);
                state.unpackedThisCall = true;
            }

            if (state.memberFound) {
                if (*state.size != h.unpackedSize) {
                    ARCHIVE_LOGF("Only %u of %u Bytes extracted - file incomplete!", *state.size, h.unpackedSize);
                    return false;
                }
                uint32_t crc = ~crc32Update(0xFFFFFFFFu, state.output, h.unpackedSize);
                if (crc != h.fileCrc) {
                    ARCHIVE_LOG("CRC32 error - file couldn't be decompressed correctly!");
                    return false;
                }
            }
        }

        platform::seekFile(state.file, state.nextBlock, SEEK_SET);
        if (state.memberFound)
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

uint8_t normalisedNameByte(uint8_t c)
{
    if (c == '\\' || c == '/')
        return '_';
    if (c >= 'a' && c <= 'z')
        return uint8_t(c - 'a' + 'A');
    return c;
}

} // namespace

bool memberNamesMatch(const char* wanted, const char* stored)
{
    const uint8_t* a = reinterpret_cast<const uint8_t*>(wanted);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(stored);
    for (;; ++a, ++b) {
        if (normalisedNameByte(*a) != normalisedNameByte(*b))
            return false;
        if (!*a)
            return true;
    }
}

bool listArchiveMembers(const char* archivePath, ArchiveListing& listing, std::string& error)
{
    listing = ArchiveListing();
    initCrcTable();
    state.file = std::fopen(archivePath, "rb");
    if (!state.file) {
        error = "cannot open the file";
        return false;
    }
    bool ok = checkSignature();
    if (!ok) {
        error = "not an archive this reader takes (see the debug log)";
    } else {
        listing.mainFlags = state.mainHeader.flags;
        if (state.mainHeader.headerSize > kMainHeaderSize)
            platform::seekFile(state.file, state.mainHeader.headerSize - kMainHeaderSize, SEEK_CUR);
        while (readFileBlock() > 0) {
            const FileHeader& h = state.fileHeader;
            ArchiveEntry entry;
            entry.type = h.type;
            if (h.type == kMemberBlock) {
                entry.name = state.storedName;
                entry.nameTooLong = state.storedNameTooLong;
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
            if (!platform::seekFile(state.file, state.nextBlock, SEEK_SET))
                break;
        }
    }
    std::fclose(state.file);
    state.file = nullptr;
    return ok;
}

int extractArchiveMember(uint8_t** data, uint32_t* size, const char* memberName, const char* archivePath,
                         const char* password)
{
    openDebugLogOnFirstCall();
    initCrcTable();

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

    std::strcpy(state.wantedName, memberName);
    std::strcpy(state.archivePath, archivePath);
    if (password)
        std::strcpy(state.password, password);
    state.output = nullptr;
    state.outputSize = 0;
    state.size = size;

    // The password never reaches the log in clear: one '*' per character.
    std::string masked(std::strlen(state.password), '*');
    ARCHIVE_LOGF("Extracting >%s< from >%s< (password is >%s<)...", state.wantedName, state.archivePath,
                 masked.c_str());

    bool ok = headerWalk();

    std::memset(state.password, 0, sizeof state.password);
    if (state.file) {
        std::fclose(state.file);
        state.file = nullptr;
    }
    std::free(state.window);
    state.window = nullptr;

    if (ok) {
        ARCHIVE_LOGF("Extracted %u Bytes.", *size);
    } else {
        // The count is the output block that was allocated and is now released.
        std::free(state.output);
        state.output = nullptr;
        *size = 0;
        ARCHIVE_LOGF("Error - couldn't extract "
                     ">%s<"
                     " and allocated "
                     "%u Bytes"
                     " of unused memory!",
                     state.wantedName, state.outputSize);
    }
    *data = state.output;
    state.output = nullptr;
    state.size = nullptr;
    return ok ? 1 : 0;
}

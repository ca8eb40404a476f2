#pragma once
// The blocks of an archive as the extraction walk sees them, for the tools.

#include <cstdint>
#include <string>
#include <vector>

#include "archive/format.h"

struct ArchiveEntry {
    uint8_t type = 0;           // archive_format::kMemberBlock, or kSubBlock (the reader refuses it)
    std::string name;           // as stored (a member's name, at most the first 259 bytes)
    bool nameTooLong = false;   // stored name longer than 259 bytes: never extracted
    uint16_t flags = 0;         // archive_format::kMemberEncrypted, kMemberSolid, ...
    uint32_t packedSize = 0;
    uint32_t unpackedSize = 0;
    uint32_t fileCrc = 0;
    uint8_t hostSystem = 0;
    uint8_t versionNeeded = 0;
    uint8_t method = 0;         // archive_format::kMethodStored, else compressed
    uint32_t attributes = 0;
    // Header flag kMemberLargeSizes: the high words of the sizes, read from
    // the header (the show's reader takes them for the start of the name).
    uint32_t highPackedSize = 0, highUnpackedSize = 0;

    bool largeSizes() const { return (flags & archive_format::kMemberLargeSizes) != 0; }
    // A folder entry: by the header's folder bits, or the host's own mark (on
    // Unix the mode's file type; elsewhere attribute 0x10, which on Unix is
    // the group-write permission).
    bool isFolder() const
    {
        if ((flags & archive_format::kMemberFolderMask) == archive_format::kMemberFolderMask)
            return true;
        if (hostSystem == archive_format::kHostUnix)
            return (attributes & kUnixTypeMask) == kUnixFolder;
        return hostSystem <= archive_format::kHostWin32 && (attributes & 0x10) != 0;
    }
    // The permission bits (rwx for owner, group, others; never set-id or
    // sticky) of a member made on Unix whose attributes are a file or folder
    // mode; -1 for any other.
    int unixPermissions() const
    {
        const uint32_t type = attributes & kUnixTypeMask;
        if (hostSystem != archive_format::kHostUnix || (type != kUnixFile && type != kUnixFolder))
            return -1;
        return int(attributes & 0777);
    }
    static constexpr uint32_t kUnixTypeMask = 0170000, kUnixFolder = 0040000, kUnixFile = 0100000;
};

struct ArchiveListing {
    uint16_t mainFlags = 0;     // archive_format::kMainSolid
    std::vector<ArchiveEntry> entries;
};

// Walks every block of the archive (members and sub-blocks; other blocks are
// passed over as the reader passes them). False, with a reason, when the file
// cannot be opened or is not an archive the reader takes; the entries read up
// to a damaged block are kept.
bool listArchiveMembers(const char* archivePath, ArchiveListing& listing, std::string& error);

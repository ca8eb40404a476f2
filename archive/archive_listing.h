#pragma once
// The blocks of an archive as the extraction walk sees them, for the tools.

#include <cstdint>
#include <string>
#include <vector>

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

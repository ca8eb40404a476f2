#pragma once
// A block of an archive as its header gives it: what the show's extraction
// call and the tools' walk both read from the fixed part of every block header.

#include <cstdint>
#include <string>

#include "archive/format.h"

struct ArchiveEntry {
    uint8_t type = 0;           // archive_format::kMemberBlock, kSubBlock (the reader refuses it), ...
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

// The fixed part of a block header (archive_format::block_header::kSize bytes
// at raw), decoded. Every block header is read with this layout, whatever its
// type; the name (and a member's 64-bit size words) follow it and are left to
// the caller.
struct BlockHeader {
    uint16_t headerCrc = 0;  // low 16 bits of the CRC-32 of the header from its byte 2 on
    uint16_t headerSize = 0; // the whole header, name included
    uint16_t nameSize = 0;
    ArchiveEntry entry;      // type, flags, sizes and the member fields; no name
};

inline BlockHeader decodeBlockHeader(const uint8_t* raw)
{
    using archive_format::le16;
    using archive_format::le32;
    namespace b = archive_format::block_header;
    BlockHeader h;
    h.headerCrc = le16(raw + b::kHeaderCrc);
    h.headerSize = le16(raw + b::kHeaderSize);
    h.nameSize = le16(raw + b::kNameSize);
    ArchiveEntry& e = h.entry;
    e.type = raw[b::kType];
    e.flags = le16(raw + b::kFlags);
    e.packedSize = le32(raw + b::kPackedSize);
    e.unpackedSize = le32(raw + b::kUnpackedSize);
    e.hostSystem = raw[b::kHostSystem];
    e.fileCrc = le32(raw + b::kFileCrc);
    e.versionNeeded = raw[b::kVersionNeeded];
    e.method = raw[b::kMethod];
    e.attributes = le32(raw + b::kAttributes);
    return h;
}

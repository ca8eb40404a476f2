#pragma once
// One pass over a whole archive for the tools (list, test, extract): every
// block in file order, each member header checked against its CRC, every byte
// of the file accounted for, and members unpacked as the walk meets them, so a
// solid stream is decoded from its start once rather than once per member.
//
// Members are read by the same MemberReader (member_reader.h) as the show's
// extraction call (archive_reader.h), under the same rules. The block walk is
// the tools' own: where the show's stops quietly at the end of what its
// headers give and only logs a broken header, this one stops with a one-line
// problem for the tools to report.

#include <cstdint>
#include <functional>
#include <string>

#include "archive/archive_entry.h"
#include "archive/member_names.h"

struct WalkedBlock {
    ArchiveEntry entry;
    int64_t offset = 0;       // where the block's header starts in the file
    // Set for a member that was unpacked (options.wanted said so).
    bool unpacked = false;
    bool ok = false;          // unpacked whole and its CRC-32 matches
    std::string problem;      // why not ok (one line), when unpacked
    const uint8_t* data = nullptr; // the member's bytes when ok; valid during the visit only
    uint32_t size = 0;
};

struct WalkOptions {
    // Deciphers enciphered members; empty: they are not deciphered (and fail).
    std::string password;
    // Which members to unpack; none when empty. In a solid archive the
    // compressed members between are decoded too, their bytes dropped.
    std::function<bool(const ArchiveEntry&)> wanted;
};

// Called for each member and sub-block in file order; false stops the walk
// (walkArchive then returns true).
using WalkVisitor = std::function<bool(const WalkedBlock&)>;

struct WalkResult {
    uint16_t mainFlags = 0;  // archive_format::kMainSolid
    int64_t fileSize = 0;
    bool isArchive = false;  // the marker and the main header were read and checked
    bool hasComment = false; // main header flag kMainComment
    std::string comment;     // the comment's text when it is stored and whole
    std::string commentNote; // else why it is not given (one phrase), "" when it is
    std::string problem;     // why the walk stopped short; empty when it reached the end
};

// Walks the archive at path. False with result.problem (one line) when the
// path is not a regular file, cannot be read, is not an archive the reader
// takes, or its blocks do not account for the file exactly: a header cut
// short, a header that fails its check, data running past the end, bytes
// after the last block. Blocks visited before the problem stay visited.
bool walkArchive(const char* path, const WalkOptions& options, const WalkVisitor& visit, WalkResult& result);

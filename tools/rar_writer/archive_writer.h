#pragma once
// Writes data archives in the 2.0 format that the archive reader takes: the
// marker, a main header, then one member block per file, stored or
// compressed, optionally solid and enciphered.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/format.h"
#include "tools/rar_writer/rar20_encoder.h"

struct PackSettings {
    bool solid = false;   // one compression stream through all members
    bool store = false;   // every member stored as it is
    int level = 3;        // 1 (fastest) to 5 (smallest)
    std::string password; // empty: nothing enciphered; at most kMaxPasswordLength bytes
};

class ArchiveWriter {
public:
    static constexpr size_t kMaxNameLength = archive_format::kMaxNameLength; // the reader cuts longer names
    static constexpr size_t kMaxPasswordLength = archive_format::kMaxPasswordLength;
    static constexpr size_t kMaxMemberSize = archive_format::kMaxUnpackedSize; // the reader refuses larger members

    explicit ArchiveWriter(const PackSettings& settings);

    // The 7-byte marker and the 13-byte main header.
    std::vector<uint8_t> archiveStart() const;

    // One member block: header, name and packed data. name uses forward
    // slashes, stored with '\'; size is at most kMaxMemberSize.
    std::vector<uint8_t> memberBlock(const std::string& name, const uint8_t* data, size_t size);

    struct MemberInfo {
        bool stored = false;
        bool audio = false; // compressed in audio mode
        int channels = 0;
        uint32_t packedSize = 0;
        uint16_t flags = 0;
    };
    const MemberInfo& lastMember() const { return last_; }

private:
    PackSettings settings_;
    Rar20Encoder encoder_;
    size_t members_ = 0;
    MemberInfo last_;
};

#include "tools/rar_writer/archive_writer.h"

#include <algorithm>
#include <cstring>

#include "archive/cipher.h"
#include "archive/crc32.h"

namespace {

constexpr uint8_t kMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr uint8_t kMainHeaderType = 0x73;
constexpr uint8_t kMemberType = 0x74;
constexpr uint16_t kMainSolid = 0x0008;

constexpr uint16_t kFlagEncrypted = 0x0004;
constexpr uint16_t kFlagSolid = 0x0010;      // continues the previous member's unpack state
constexpr uint16_t kFlagDataFollows = 0x8000; // packed-size bytes of data follow the header

constexpr uint8_t kVersionNeeded = 20;
constexpr uint8_t kMethodStored = 0x30;
// A fixed file time (1 January 1980, 00:00 in the DOS format) keeps the
// output the same from run to run.
constexpr uint32_t kFileTime = 0x00210000;
constexpr uint32_t kAttributeArchive = 0x20;
constexpr size_t kCipherBlock = 16;

void put16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v)
{
    put16(p, v);
    put16(p + 2, v >> 16);
}

uint32_t fileCrc(const uint8_t* data, size_t size)
{
    return ~crc32Update(0xFFFFFFFFu, data, size);
}

// Enciphers whole 16-byte blocks in place with keys set up for one member.
void encipher(std::vector<uint8_t>& bytes, const std::string& password)
{
    setCryptKeys(password.c_str());
    for (size_t i = 0; i + kCipherBlock <= bytes.size(); i += kCipherBlock)
        encryptBlock(bytes.data() + i);
}

} // namespace

ArchiveWriter::ArchiveWriter(const PackSettings& settings) : settings_(settings), encoder_(settings.level) {}

std::vector<uint8_t> ArchiveWriter::archiveStart() const
{
    std::vector<uint8_t> out(kMarker, kMarker + 7);
    uint8_t header[13] = {};
    header[2] = kMainHeaderType;
    put16(header + 3, settings_.solid ? kMainSolid : 0);
    put16(header + 5, sizeof header);
    put16(header, ~crc32Update(0xFFFFFFFFu, header + 2, sizeof header - 2) & 0xFFFF);
    out.insert(out.end(), header, header + sizeof header);
    return out;
}

std::vector<uint8_t> ArchiveWriter::memberBlock(const std::string& name, const uint8_t* data, size_t size)
{
    const bool encrypted = !settings_.password.empty();
    const size_t align = encrypted ? kCipherBlock : 1;
    // Stored data is enciphered in whole blocks too; the last one is padded.
    const size_t storedSize = (size + align - 1) / align * align;

    last_ = MemberInfo{};
    std::vector<uint8_t> packed;
    bool stored = true;
    uint16_t flags = kFlagDataFollows | (encrypted ? kFlagEncrypted : 0);
    if (!settings_.store && size > 0) {
        // A member that continues the stream carries the solid flag; the first
        // compressed member of a solid archive starts it.
        const bool continues = settings_.solid && encoder_.canContinue();
        packed = encoder_.encodeMember(data, size, continues, align);
        // In a solid archive every member with bytes is compressed: readers
        // differ on a stored member inside a solid stream (the archive reader
        // passes over it, lsar loses its way in the members after it), and a
        // stream without stored members reads the same in all of them.
        if (packed.size() < storedSize || settings_.solid) {
            stored = false;
            if (continues)
                flags |= kFlagSolid;
            last_.audio = encoder_.lastMemberWasAudio();
            last_.channels = encoder_.lastMemberChannels();
        } else {
            // Stored bytes never reach the unpacker's window.
            encoder_.undoLastMember();
        }
    }
    if (stored) {
        packed.assign(data, data + size);
        packed.resize(storedSize, 0);
        if (settings_.solid && members_ > 0)
            flags |= kFlagSolid;
    }
    if (encrypted)
        encipher(packed, settings_.password);

    const size_t nameLength = std::min(name.size(), kMaxNameLength);
    std::vector<uint8_t> out(32 + nameLength + packed.size());
    uint8_t* h = out.data();
    h[2] = kMemberType;
    put16(h + 3, flags);
    put16(h + 5, static_cast<uint32_t>(32 + nameLength));
    put32(h + 7, static_cast<uint32_t>(packed.size()));
    put32(h + 11, static_cast<uint32_t>(size));
    h[15] = 0; // host system
    put32(h + 16, fileCrc(data, size));
    put32(h + 20, kFileTime);
    h[24] = kVersionNeeded;
    h[25] = stored ? kMethodStored : static_cast<uint8_t>(kMethodStored + std::clamp(settings_.level, 1, 5));
    put16(h + 26, static_cast<uint32_t>(nameLength));
    put32(h + 28, kAttributeArchive);
    std::memcpy(h + 32, name.data(), nameLength);
    uint32_t crc = crc32Update(0xFFFFFFFFu, h + 2, 30);
    crc = crc32Update(crc, h + 32, nameLength);
    put16(h, ~crc & 0xFFFF);
    std::copy(packed.begin(), packed.end(), out.begin() + 32 + nameLength);

    ++members_;
    last_.stored = stored;
    last_.packedSize = static_cast<uint32_t>(packed.size());
    last_.flags = flags;
    return out;
}

#include "tools/rar_writer/archive_writer.h"

#include <algorithm>
#include <cstring>

#include "archive/cipher.h"
#include "archive/crc32.h"
#include "archive/format.h"

namespace {

using namespace archive_format;

// What this packer writes in every member: the version the reader and the
// cipher need.
constexpr uint8_t kVersionNeeded = kMaxVersion;
static_assert(kVersionNeeded >= kCipherVersion);
// A fixed file time (1 January 1980, 00:00 in the DOS format) keeps the
// output the same from run to run.
constexpr uint32_t kFileTime = 0x00210000;
constexpr uint32_t kAttributeArchive = 0x20;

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
    Cipher cipher;
    cipher.setCryptKeys(password.c_str());
    for (size_t i = 0; i + kCipherBlockSize <= bytes.size(); i += kCipherBlockSize)
        cipher.encryptBlock(bytes.data() + i);
}

} // namespace

ArchiveWriter::ArchiveWriter(const PackSettings& settings) : settings_(settings), encoder_(settings.level) {}

std::vector<uint8_t> ArchiveWriter::archiveStart() const
{
    std::vector<uint8_t> out(kMarker, kMarker + kMarkerSize);
    uint8_t header[main_header::kSize] = {};
    header[main_header::kType] = kMainBlock;
    put16(header + main_header::kFlags, settings_.solid ? kMainSolid : 0);
    put16(header + main_header::kHeaderSize, sizeof header);
    put16(header + main_header::kHeaderCrc, ~crc32Update(0xFFFFFFFFu, header + 2, sizeof header - 2) & 0xFFFF);
    out.insert(out.end(), header, header + sizeof header);
    return out;
}

std::vector<uint8_t> ArchiveWriter::memberBlock(const std::string& name, const uint8_t* data, size_t size)
{
    const bool encrypted = !settings_.password.empty();
    const size_t align = encrypted ? kCipherBlockSize : 1;
    // Stored data is enciphered in whole blocks too; the last one is padded.
    const size_t storedSize = (size + align - 1) / align * align;

    last_ = MemberInfo{};
    std::vector<uint8_t> packed;
    bool stored = true;
    uint16_t flags = kHasAddedData | (encrypted ? kMemberEncrypted : 0);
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
                flags |= kMemberSolid;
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
            flags |= kMemberSolid;
    }
    if (encrypted)
        encipher(packed, settings_.password);

    const size_t nameLength = std::min(name.size(), kMaxNameLength);
    namespace b = block_header;
    std::vector<uint8_t> out(b::kSize + nameLength + packed.size());
    uint8_t* h = out.data();
    h[b::kType] = kMemberBlock;
    put16(h + b::kFlags, flags);
    put16(h + b::kHeaderSize, static_cast<uint32_t>(b::kSize + nameLength));
    put32(h + b::kPackedSize, static_cast<uint32_t>(packed.size()));
    put32(h + b::kUnpackedSize, static_cast<uint32_t>(size));
    h[b::kHostSystem] = 0; // MS-DOS
    put32(h + b::kFileCrc, fileCrc(data, size));
    put32(h + b::kFileTime, kFileTime);
    h[b::kVersionNeeded] = kVersionNeeded;
    h[b::kMethod] = stored ? kMethodStored : static_cast<uint8_t>(kMethodStored + std::clamp(settings_.level, 1, 5));
    put16(h + b::kNameSize, static_cast<uint32_t>(nameLength));
    put32(h + b::kAttributes, kAttributeArchive);
    // Folders are separated by '\', the separator of the MS-DOS host named
    // above; the show's reader takes '/' and '\' alike.
    for (size_t i = 0; i < nameLength; ++i)
        h[b::kSize + i] = name[i] == '/' ? '\\' : static_cast<uint8_t>(name[i]);
    uint32_t crc = crc32Update(0xFFFFFFFFu, h + 2, b::kSize - 2);
    crc = crc32Update(crc, h + b::kSize, nameLength);
    put16(h + b::kHeaderCrc, ~crc & 0xFFFF);
    std::copy(packed.begin(), packed.end(), out.begin() + b::kSize + nameLength);

    ++members_;
    last_.stored = stored;
    last_.packedSize = static_cast<uint32_t>(packed.size());
    last_.flags = flags;
    return out;
}

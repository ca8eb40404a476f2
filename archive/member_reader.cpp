#include "archive/member_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "archive/cipher.h"
#include "archive/crc32.h"
#include "archive/unpacker.h"
#include "platform/files.h"

using namespace archive_format;

namespace {

// The packed bytes of one member, at most its packed size. Enciphered with the
// block cipher, they are deciphered block by block from the start of each
// buffer as they are read; the unpacker and the stored copy read only
// through this.
class MemberSource : public PackedSource {
public:
    // password: deciphers with it; nullptr passes the bytes as they are.
    // undeciphered: told of every read of bytes that stay enciphered.
    MemberSource(std::FILE* file, uint32_t packedSize, const char* password, MemberPolicy* undeciphered)
        : file_(file), remaining_(packedSize), undeciphered_(undeciphered)
    {
        if (password) {
            cipher_.setCryptKeys(password);
            decipher_ = true;
        }
    }
    uint32_t readPackedData(uint8_t* buffer, uint32_t count) override
    {
        uint32_t got = 0;
        if (count != 0) {
            const uint32_t n = std::min(count, remaining_);
            got = uint32_t(std::fread(buffer, 1, n, file_));
            remaining_ -= got;
            if (got < n && std::ferror(file_)) {
                // A read error delivers nothing, never a negative count.
                readFailed_ = true;
                std::clearerr(file_);
                return 0;
            }
        }
        if (undeciphered_)
            undeciphered_->passedUndeciphered();
        // A final part block is deciphered whole, so buffers have room for
        // got rounded up to 16.
        if (decipher_)
            for (uint32_t i = 0; i < got; i += kCipherBlockSize)
                cipher_.decryptBlock(buffer + i);
        return got;
    }
    bool deciphers() const { return decipher_; }
    bool readFailed() const { return readFailed_; }

private:
    std::FILE* file_;
    uint32_t remaining_;
    MemberPolicy* undeciphered_;
    Cipher cipher_;
    bool decipher_ = false;
    bool readFailed_ = false;
};

// A stored member's bytes into dest (room for size bytes). Enciphered data is
// whole 16-byte blocks: the block the member ends in is read and deciphered
// whole, and only the member's bytes of it are kept. Returns the bytes delivered.
uint32_t copyStored(MemberSource& source, uint8_t* dest, uint32_t size)
{
    if (!source.deciphers())
        return source.readPackedData(dest, size);
    const uint32_t whole = size & ~uint32_t(kCipherBlockSize - 1);
    uint32_t got = source.readPackedData(dest, whole);
    if (got == whole && whole < size) {
        uint8_t last[2 * kCipherBlockSize];
        const uint32_t tail = source.readPackedData(last, kCipherBlockSize);
        std::memcpy(dest + whole, last, std::min(tail, size - whole));
        got += tail;
    }
    return std::min(got, size);
}

} // namespace

MemberReader::MemberReader(std::FILE* file, bool solidArchive, Output output, MemberPolicy& policy)
    : file_(file), solid_(solidArchive), output_(output), policy_(policy)
{
    // data() points at a valid byte even for an empty member.
    if (output_ == Output::Growing)
        grown_.reserve(1);
}

MemberReader::~MemberReader()
{
    std::free(window_);
    std::free(block_);
}

bool MemberReader::makeWindow()
{
    if (window_ && unpacker_)
        return true;
    if (!window_)
        window_ = static_cast<uint8_t*>(std::malloc(kWindowSize));
    if (!unpacker_)
        unpacker_.reset(new (std::nothrow) Unpacker());
    return window_ && unpacker_;
}

const uint8_t* MemberReader::data() const
{
    return output_ == Output::Block ? block_ : grown_.data();
}

uint8_t* MemberReader::releaseBlock()
{
    uint8_t* block = block_;
    block_ = nullptr;
    return block;
}

bool MemberReader::fail(MemberFault fault, const ArchiveEntry& e, std::string reason)
{
    policy_.goOn(MemberReport{fault, e, std::move(reason), delivered_});
    return false;
}

bool MemberReader::read(const ArchiveEntry& e, int64_t dataStart, bool wanted, const char* password)
{
    delivered_ = 0;
    // A solid stream runs through every member: each one is read, and every
    // compressed one decoded, up to the wanted one.
    if (!wanted && !solid_)
        return true;

    // The sizes first: nothing is allocated or read for a size the reader refuses.
    if (e.highUnpackedSize || e.highPackedSize)
        return fail(MemberFault::LargeSizes, e,
                    "64-bit sizes (header flag 0x0100) of more than 4 GiB, which the reader refuses");
    if (e.unpackedSize > kMaxUnpackedSize)
        return fail(MemberFault::TooLarge, e,
                    "larger than 256 MiB (" + std::to_string(e.unpackedSize) + " bytes), which the reader refuses");
    if (wanted && output_ == Output::Block) {
        std::free(block_);
        // At least one byte, so a zero-length member still gets a valid block.
        block_ = static_cast<uint8_t*>(std::malloc(std::max<uint32_t>(e.unpackedSize, 1)));
        if (!block_)
            return fail(MemberFault::NoMemory, e, "out of memory for its bytes");
        blockSize_ = e.unpackedSize;
    }
    if (e.versionNeeded < kMinVersion || e.versionNeeded > kMaxVersion)
        return fail(MemberFault::Version, e,
                    "needs version " + std::to_string(e.versionNeeded) + ", the reader takes 13 to 20");
    const bool compressed = e.method != kMethodStored;
    if (!compressed && wanted && e.unpackedSize > e.packedSize)
        return fail(MemberFault::StoredShort, e, "damaged: its stored data is shorter than its size");
    // The version needed is also the cipher's version.
    const bool encrypted = password && *password && (e.flags & kMemberEncrypted);
    const bool oldCipher = encrypted && e.versionNeeded < kCipherVersion;
    if (oldCipher && !policy_.goOn({MemberFault::OldCipher, e, "enciphered with the older cipher, which the reader refuses"}))
        return false;
    if (!makeWindow())
        return fail(MemberFault::NoWindow, e, "out of memory for the unpacker");
    // The data starts after the whole header, which may hold fields after the name.
    if (!platform::seekFile(file_, dataStart, SEEK_SET) && !policy_.goOn({MemberFault::SeekError, e, "cannot read its data"}))
        return false;

    MemberSource source(file_, e.packedSize, encrypted && !oldCipher ? password : nullptr,
                        oldCipher ? &policy_ : nullptr);
    if (!compressed) {
        // Stored bytes never reach the window; only a wanted member is read.
        if (!wanted)
            return true;
        uint8_t* dest = block_;
        if (output_ == Output::Growing) {
            // Backed by stored bytes in the file (checked above).
            grown_.assign(e.unpackedSize, 0);
            dest = grown_.data();
        }
        delivered_ = copyStored(source, dest, e.unpackedSize);
    } else {
        UnpackJob job;
        job.unpackedSize = e.unpackedSize;
        // A solid member continues only what this reader has unpacked; the
        // first one unpacked starts afresh.
        job.continueSolid = solid_ && (e.flags & kMemberSolid) && unpackedBefore_;
        job.wanted = wanted;
        job.delivered = &delivered_;
        if (output_ == Output::Block) {
            job.output = block_;
        } else {
            // The decoder stops at the end of the packed data, so a size that
            // lies costs nothing.
            grown_.clear();
            job.growingOutput = wanted ? &grown_ : nullptr;
        }
        unpacker_->unpackMember(window_, job, source);
        unpackedBefore_ = true;
    }
    if (!wanted)
        return true;

    if (source.readFailed() && !policy_.goOn({MemberFault::ReadError, e, "cannot read its data"}))
        return false;
    if (delivered_ != e.unpackedSize)
        return fail(MemberFault::Incomplete, e,
                    "damaged data: only " + std::to_string(delivered_) + " of " + std::to_string(e.unpackedSize) +
                        " bytes came out");
    if (~crc32Update(0xFFFFFFFFu, data(), e.unpackedSize) != e.fileCrc)
        return fail(MemberFault::BadCrc, e, "damaged data (its CRC-32 does not match)");
    return true;
}

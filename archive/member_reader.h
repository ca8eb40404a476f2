#pragma once
// One member's data, read the one way that both readers of an archive read it
// (the show's extraction call, archive_reader.h, and the tools' walk,
// archive_walk.h): the rules a member must keep, its packed bytes deciphered
// as they are read, a stored member copied and a compressed one unpacked
// through the 1 MiB window, and the CRC-32 check of what came out.
//
// Every rule is decided here, once. A member that breaks one is reported to
// the caller's MemberPolicy as a MemberFault with a one-line reason; the policy
// decides what that means to its caller. The show logs its line and ends its
// walk, or reads on where its reader always has; the tools end the member with
// the reason.
//
// One object per walk over one open archive file: in a solid archive each
// member continues the window, tables and history of the one before.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_entry.h"

class Unpacker;

// The rules in the order they are decided.
enum class MemberFault {
    LargeSizes,  // the header's 64-bit sizes exceed 4 GiB
    TooLarge,    // unpacked size above archive_format::kMaxUnpackedSize
    NoMemory,    // the output block of the member's size could not be allocated
    Version,     // version needed outside kMinVersion..kMaxVersion
    StoredShort, // a stored member larger than its packed data
    OldCipher,   // enciphered, with a password given, by the cipher older than kCipherVersion
    NoWindow,    // the window or the unpacker could not be allocated
    SeekError,   // the member's data could not be reached
    ReadError,   // reading its packed data failed
    Incomplete,  // fewer bytes came out than its unpacked size
    BadCrc,      // the bytes' CRC-32 differs from the header's
};

struct MemberReport {
    MemberFault fault;
    const ArchiveEntry& entry;
    std::string reason;      // one line, no full stop: "needs version 12, the reader takes 13 to 20"
    uint32_t delivered = 0;  // bytes of the member that came out (Incomplete)
};

class MemberPolicy {
public:
    virtual ~MemberPolicy() = default;
    // The member breaks a rule. True reads on as if it did not (a later rule
    // may still end it), false ends the member with this fault.
    virtual bool goOn(const MemberReport& report) = 0;
    // Each read of packed bytes of an OldCipher member that goOn read on with:
    // the bytes pass as they are, undeciphered.
    virtual void passedUndeciphered() {}
};

class MemberReader {
public:
    // Where a wanted member's bytes go.
    enum class Output {
        // One malloc'd block of exactly the unpacked size, allocated before
        // anything is read and handed over by releaseBlock().
        Block,
        // A buffer that grows by the bytes that really come out, so a size
        // the data cannot back costs nothing up front.
        Growing,
    };

    // file: the archive, open for reading; solidArchive: main header flag
    // kMainSolid, one compression stream through all members.
    MemberReader(std::FILE* file, bool solidArchive, Output output, MemberPolicy& policy);
    ~MemberReader();
    MemberReader(const MemberReader&) = delete;
    MemberReader& operator=(const MemberReader&) = delete;

    // Allocates the window and the unpacker now instead of at the first member
    // that needs them. False when either cannot be had.
    bool makeWindow();

    // Reads the member e, whose data starts at dataStart. A wanted member's
    // bytes are delivered and checked; in a solid archive every member is read
    // so that the stream carries on, its bytes dropped; in other archives the
    // members that are not wanted are passed over. password: "" leaves
    // enciphered members as they are.
    // True when the member passed (or was passed over); false when a fault
    // ended it (the policy has been told).
    bool read(const ArchiveEntry& e, int64_t dataStart, bool wanted, const char* password);

    // The last wanted member's bytes after read() returned true; valid until
    // the next read().
    const uint8_t* data() const;
    uint32_t size() const { return delivered_; }
    // Output::Block: the block of the last wanted member, now the caller's to
    // free(); nullptr when there is none.
    uint8_t* releaseBlock();
    // Output::Block: bytes allocated for the last wanted member's block.
    uint32_t blockSize() const { return blockSize_; }

private:
    bool fail(MemberFault fault, const ArchiveEntry& e, std::string reason);

    std::FILE* file_;
    const bool solid_;
    const Output output_;
    MemberPolicy& policy_;
    uint8_t* window_ = nullptr;
    std::unique_ptr<Unpacker> unpacker_;
    bool unpackedBefore_ = false; // the window holds a member unpacked by this reader
    uint8_t* block_ = nullptr;    // Output::Block
    uint32_t blockSize_ = 0;
    std::vector<uint8_t> grown_;  // Output::Growing
    uint32_t delivered_ = 0;
};

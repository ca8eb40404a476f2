// Packed bytes from the fuzzer straight into the unpacker: two members, the
// second one continuing the first when the mode byte says so.
//   bytes 0..2: unpacked size of each member (at most 4 MiB)
//   byte 3:     bit 0 first member wanted, bit 1 second member solid,
//               bits 2..7 where the input splits into the two members
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "archive/debug_log.h"
#include "archive/unpacker.h"

namespace {

class MemorySource : public PackedSource {
public:
    MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t readPackedData(uint8_t* buffer, uint32_t count) override
    {
        uint32_t n = uint32_t(count < size_ - pos_ ? count : size_ - pos_);
        std::memcpy(buffer, data_ + pos_, n);
        pos_ += n;
        return n;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    static Unpacker* unpacker = [] {
        setDebugLogPath("/dev/null");
        return new Unpacker();
    }();
    static std::vector<uint8_t> window(kWindowSize);

    uint32_t unpackedSize = (uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16) & 0x3FFFFF;
    uint8_t mode = data[3];
    data += 4;
    size -= 4;
    size_t split = size * (mode >> 2) / 63;

    std::vector<uint8_t> output(unpackedSize ? unpackedSize : 1);
    for (int member = 0; member < 2; ++member) {
        uint32_t delivered = 0;
        UnpackJob job;
        job.unpackedSize = unpackedSize;
        job.continueSolid = member == 1 && (mode & 2);
        job.wanted = member == 1 || (mode & 1);
        job.output = output.data();
        job.delivered = &delivered;
        MemorySource source(member == 0 ? data : data + split, member == 0 ? split : size - split);
        unpacker->unpackMember(window.data(), job, source);
        if (delivered > unpackedSize)
            std::abort();
    }
    return 0;
}

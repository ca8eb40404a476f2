// The JPEG marker walk that guards the Windows decoder, over arbitrary bytes.
// Beyond reading only inside the buffer: bytes after a whole file's end
// marker never make it less whole.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/jpeg_structure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly `size` bytes, so a read past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    const bool whole = platform::jpegStructureIsWhole(bytes.data(), bytes.size());
    if (whole) {
        bytes.push_back(0);
        if (!platform::jpegStructureIsWhole(bytes.data(), bytes.size()))
            std::abort();
    }
    return 0;
}

// The JPEG marker walks over arbitrary bytes: the one that guards the Windows
// decoder, and the frame-size read that comes before every decoder. Beyond
// reading only inside the buffer: bytes after a whole file's end marker never
// make it less whole, and a frame size is either read whole or not at all.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/jpeg_structure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly `size` bytes, so a read past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    const bool whole = formats::jpegStructureIsWhole(bytes.data(), bytes.size());
    formats::JpegFrameSize frame;
    if (formats::readJpegFrameSize(bytes.data(), bytes.size(), frame)) {
        if (frame.width < 0 || frame.width > 65535 || frame.height < 0 || frame.height > 65535 ||
            frame.components < 0 || frame.components > 255)
            std::abort();
    } else if (frame.width || frame.height || frame.components) {
        std::abort();
    }
    if (whole) {
        bytes.push_back(0);
        if (!formats::jpegStructureIsWhole(bytes.data(), bytes.size()))
            std::abort();
    }
    return 0;
}

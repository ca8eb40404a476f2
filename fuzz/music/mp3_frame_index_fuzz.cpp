// Fuzzes the MP3 frame index (the Windows decoder's frame finder): any bytes,
// and every frame it lists lies inside them, in order, without overlap.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "formats/mp3_frame_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so a read past the end is caught.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(bytes.get(), data, size);
    formats::Mp3FrameIndex index;
    if (!formats::indexMp3Frames(bytes.get(), size, index))
        return 0;
    uint64_t end = 0;
    for (const formats::Mp3Frame& frame : index.frames) {
        if (frame.offset < end || uint64_t{frame.offset} + frame.size > size || frame.size < 4)
            std::abort();
        end = uint64_t{frame.offset} + frame.size;
    }
    if (index.keepSamples() < -1 || index.skipSamples() < 0)
        std::abort();
    return 0;
}

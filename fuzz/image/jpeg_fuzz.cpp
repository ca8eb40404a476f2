// The JPEG path over arbitrary bytes: header read, the checks made before
// decoding, and the decode itself. A small side limit keeps each run quick;
// the show passes GL_MAX_TEXTURE_SIZE.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "image/jpeg_texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto* bytes = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(bytes, data, size);
    int side = -1;
    uint8_t* pixels = decodeSquareJpeg(bytes, size, 512, side);
    if (pixels) {
        if (side <= 0 || side > 512)
            std::abort();
        unsigned sum = 0;
        const size_t count = size_t(side) * side * 3;
        for (size_t i = 0; i < count; ++i)
            sum += pixels[i];
        volatile unsigned sink = sum;
        (void)sink;
        std::free(pixels);
    } else if (side != 0) {
        std::abort();
    }
    std::free(bytes);
    return 0;
}

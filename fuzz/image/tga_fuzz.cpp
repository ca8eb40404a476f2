// The TGA reader over arbitrary bytes: it must refuse or read, never touch a
// byte outside the file, and give pixels that fit the size it reports.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <GL/gl.h>

#include "image/tga_texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 24)
        return 0;
    // A block of exactly the input's size, so any read past it is seen.
    auto* bytes = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(bytes, data, size);
    MemoryStream stream;
    stream.size = static_cast<int32_t>(size);
    stream.data = bytes;
    TgaImage image;
    if (readTgaImage(stream, image)) {
        if (image.width != image.height || (image.format != GL_RGB && image.format != GL_RGBA))
            std::abort();
        const size_t count = size_t(image.width) * image.height * (image.format == GL_RGBA ? 4 : 3);
        if (count > size)
            std::abort();
        // Touch every pixel byte: a short allocation shows up here.
        unsigned sum = 0;
        for (size_t i = 0; i < count; ++i)
            sum += image.pixels[i];
        volatile unsigned sink = sum;
        (void)sink;
        std::free(image.pixels);
    } else if (image.pixels) {
        std::abort();
    }
    std::free(bytes);
    return 0;
}

#include "image/tga_texture.h"

#include <GL/gl.h>

#include <cstdlib>
#include <utility>

namespace {

// The fixed header: ID length, colour map type, image type, colour map
// fields (5), origin (4), width, height, bits per pixel, descriptor.
constexpr int kHeaderSize = 18;
constexpr int kSizeFieldsOffset = 12;

} // namespace

bool readTgaImage(MemoryStream& stream, TgaImage& image)
{
    image = TgaImage{};
    uint8_t lead[3];
    if (stream.read(lead, 3) != 3)
        return false;
    stream.seek(kSizeFieldsOffset, 0);
    uint8_t sizes[6];
    if (stream.read(sizes, 6) != 6)
        return false;

    const int idLength = lead[0];
    const int colorMapType = lead[1];
    const int imageType = lead[2];
    if (colorMapType != 0)
        return false;
    if (imageType != 2 && imageType != 3)
        return false;
    const int width = sizes[0] | sizes[1] << 8;
    const int height = sizes[2] | sizes[3] << 8;
    if (width != height || width > kMaxPictureSide)
        return false;
    const int bitsPerPixel = sizes[4];
    if (bitsPerPixel != 32 && bitsPerPixel != 24)
        return false;

    // The image ID field, when there is one, stands between the header and the pixels.
    stream.seek(kHeaderSize + idLength, 0);

    // At most 65535 * 65535 * 4 bytes: more than 32 bits, so counted in 64.
    const int bytesPerPixel = bitsPerPixel / 8;
    const uint64_t byteCount = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * bytesPerPixel;
    // Pixel data cut short is refused before anything is allocated for it.
    if (byteCount > static_cast<uint64_t>(stream.size - stream.position))
        return false;
    const int32_t count = static_cast<int32_t>(byteCount);
    auto* pixels = static_cast<uint8_t*>(std::malloc(count > 0 ? static_cast<size_t>(count) : 1));
    if (!pixels)
        return false;
    if (stream.read(pixels, count) != count) {
        std::free(pixels);
        return false;
    }
    // Blue-green-red(-alpha) to red-green-blue(-alpha).
    for (int32_t i = 0; i < count; i += bytesPerPixel)
        std::swap(pixels[i], pixels[i + 2]);

    image.pixels = pixels;
    image.width = width;
    image.height = height;
    image.format = bitsPerPixel == 32 ? GL_RGBA : GL_RGB;
    return true;
}

TgaTexture::TgaTexture(const char* memberName, const char* archivePath)
{
    MemoryStream* stream = MemoryStream::open(memberName, archivePath);
    if (!stream)
        return;
    TgaImage image;
    const bool read = readTgaImage(*stream, image);
    // The member's bytes are not needed once the pixels are out.
    stream->close();
    if (!read)
        return;
    pixelFormat = image.format;
    if (image.format == GL_RGBA)
        uploadRgba(image.pixels, image.width, image.height);
    else
        uploadRgb(image.pixels, image.width, image.height);
    std::free(image.pixels);
}

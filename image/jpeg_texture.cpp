/*
 * Turns a JPEG member of the data archive into a texture. The member is extracted, then checked
 * twice: against the frame header read by the formats walk, then against the platform decoder's
 * own header. Only then is it decoded into a malloc'd RGB block and uploaded. Every early return
 * frees what was taken so far and leaves the texture without an image.
 */
#include "image/jpeg_texture.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>

#include "archive/archive_reader.h"
#include "formats/jpeg_structure.h"
#include "platform/jpeg.h"

uint8_t* decodeSquareJpeg(const uint8_t* data, size_t size, int maxSide, int& side)
{
    side = 0;
    // Both the GPU's limit and kMaxPictureSide apply: with GL_MAX_TEXTURE_SIZE 4096 the limit is
    // 2048, with 1024 it is 1024.
    const int limit = std::min(maxSide, kMaxPictureSide);
    // The size from the frame header first, read by our own walk before any
    // decoder sees the bytes.
    formats::JpegFrameSize frame;
    if (!formats::readJpegFrameSize(data, size, frame) || frame.width != frame.height || frame.width > limit)
        return nullptr;
    platform::JpegInfo info;
    if (!platform::readJpegInfo(data, size, info))
        return nullptr;
    // The decoder's header must agree with the walk, square, three channels and within the same
    // limit, before any pixel memory is taken.
    if (info.width != info.height || info.channels != 3 || info.width > limit)
        return nullptr;
    // Counted in size_t; at the 2048 limit this is 2048 * 2048 * 3 = 12582912 bytes.
    const size_t byteCount = static_cast<size_t>(info.width) * static_cast<size_t>(info.height) * 3;
    auto* pixels = static_cast<uint8_t*>(std::malloc(byteCount));
    if (!pixels)
        return nullptr;
    if (!platform::decodeJpeg(data, size, info, pixels)) {
        std::free(pixels);
        return nullptr;
    }
    side = info.width;
    return pixels;
}

JpegTexture::JpegTexture(const char* memberName, const char* archivePath)
{
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    if (!extractArchiveMember(&bytes, &size, memberName, archivePath, kDataArchivePassword))
        return;
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    int side = 0;
    uint8_t* pixels = decodeSquareJpeg(bytes, size, maxSide, side);
    // The member's bytes are not needed once decoded.
    std::free(bytes);
    if (!pixels)
        return;
    uploadRgb(pixels, side, side);
    std::free(pixels);
}

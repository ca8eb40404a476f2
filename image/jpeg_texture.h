#pragma once
// A texture from a JPEG member of the data archive. Only square colour images
// are taken; anything else leaves the texture without an image, silently.

#include <cstddef>
#include <cstdint>

#include "image/data_archive.h"
#include "image/image_texture.h"

class JpegTexture : public ImageTexture {
public:
    explicit JpegTexture(const char* memberName, const char* archivePath = kDataArchivePath);
};

// Decodes a JPEG held in memory when it is a square three-channel image of at
// most maxSide (and kMaxPictureSide) pixels a side: returns a malloc'd block of side * side * 3
// bytes (red, green, blue, rows top first) that the caller frees, and the side
// in side. Anything else is refused from its header, before any pixel memory
// is allocated; nullptr then, and for data that does not decode.
uint8_t* decodeSquareJpeg(const uint8_t* data, size_t size, int maxSide, int& side);

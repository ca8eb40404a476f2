#pragma once
// A texture from an uncompressed true-colour TGA member of the data archive.
// Only square 24-bit and 32-bit images are taken; anything else leaves the
// texture without an image, silently.

#include <cstdint>

#include "image/data_archive.h"
#include "image/image_texture.h"
#include "image/memory_stream.h"

class TgaTexture : public ImageTexture {
public:
    explicit TgaTexture(const char* memberName, const char* archivePath = kDataArchivePath);

    // GL_RGB (24-bit file) or GL_RGBA (32-bit file) once pixels were read; 0 without an image.
    unsigned pixelFormat = 0;
};

// Pixels read from a TGA file, converted to red-green-blue(-alpha) order,
// rows in file order. pixels is a malloc'd block the caller frees.
struct TgaImage {
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    unsigned format = 0; // GL_RGB or GL_RGBA
};

// Reads the header and the pixels from the stream's start. False, with
// nothing allocated, for anything but a square, uncompressed (type 2 or 3),
// colour-map-free, 24- or 32-bit image of at most kMaxPictureSide pixels a
// side whose pixel data is all there.
bool readTgaImage(MemoryStream& stream, TgaImage& image);

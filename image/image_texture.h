#pragma once
// A texture that receives its pixels from memory.

#include <cstdint>

#include "image/texture.h"

class ImageTexture : public Texture {
public:
    ImageTexture() = default;

    // Upload tightly packed 8-bit pixels (3 bytes a pixel for RGB, 4 for RGBA)
    // as level 0, rows in the order they lie in the buffer. The texture gets
    // repeat wrapping and linear filtering without mipmaps. Leaves behind:
    // unpack alignment 1, texture environment GL_MODULATE (unit state, kept
    // for every later draw), no texture bound.
    void uploadRgb(const uint8_t* pixels, int width, int height);
    void uploadRgba(const uint8_t* pixels, int width, int height);

private:
    void upload(const uint8_t* pixels, int width, int height, unsigned format);
};

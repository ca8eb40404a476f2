#pragma once
// A texture that receives its pixels from memory.

#include <cstdint>

#include "image/texture.h"

// The largest side, in pixels, of a picture that is taken, whatever the GPU
// allows. Checked against the picture's header before anything is decoded or
// allocated for its pixels: a file of a few hundred bytes can claim 65535 x
// 65535 pixels, and a progressive JPEG's decoder holds every coefficient of
// the whole image before the first row comes out. 2048 x 2048 is at most
// 16 MiB of pixels (RGBA), 16 times the show's largest picture (512 x 512).
constexpr int kMaxPictureSide = 2048;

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

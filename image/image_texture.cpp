/*
 * Uploads 8-bit pixels to the texture that bind() selects, with repeating, linearly filtered
 * sampling; the RGB and RGBA entry points only choose the format.
 */
#include "image/image_texture.h"

#include <GL/gl.h>

void ImageTexture::upload(const uint8_t* pixels, int width, int height, unsigned format)
{
    bind();
    // Rows are read tightly packed, so an RGB row of odd width (say 5 × 3 = 15 bytes) isn't padded
    // to the default 4-byte alignment.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Only level 0 is uploaded, so the minifying filter must not use mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    unbind();
}

void ImageTexture::uploadRgb(const uint8_t* pixels, int width, int height)
{
    upload(pixels, width, height, GL_RGB);
}

void ImageTexture::uploadRgba(const uint8_t* pixels, int width, int height)
{
    upload(pixels, width, height, GL_RGBA);
}

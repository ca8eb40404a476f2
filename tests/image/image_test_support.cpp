/*
 * Builds the inputs and reads back the outputs for the image-loading tests: gradient pixels, JPEG
 * files encoded with TurboJPEG, hand-built TGA files, and files written to the test folder. The GL
 * helpers read texture size and texels, or the frame, from the current context. GlTest::SetUp
 * opens the context and leaves 2D texturing on and the frame cleared.
 */
#include "image_test_support.h"

#include <GL/gl.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace imagetest {

namespace {

// Little-endian, as the TGA header wants. For example, 320 is written as 0x40 then 0x01.
void put16(Bytes& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

} // namespace

Bytes gradientRgb(int width, int height)
{
    Bytes rgb(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
            // Red rises from 0 to 255 across the width and green down the height. The divisor
            // falls back to 1 for a one-pixel side: with width 256, x = 255 gives 255, and with
            // width 1, x = 0 gives 0.
            p[0] = uint8_t(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = uint8_t(y * 255 / (height > 1 ? height - 1 : 1));
            p[2] = 128;
        }
    return rgb;
}

Bytes makeJpeg(const Bytes& rgb, int width, int height, bool greyscale)
{
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // The pitch is width * 3, for tightly packed rows. Quality 100 keeps the decoded pixels close
    // to the input.
    const int result = tjCompress2(handle, rgb.data(), width, width * 3, height, TJPF_RGB, &jpeg, &size,
                                   greyscale ? TJSAMP_GRAY : TJSAMP_444, 100, 0);
    EXPECT_EQ(result, 0) << tjGetErrorStr2(handle);
    // The pixels are copied out because TurboJPEG's buffer must go back through tjFree.
    Bytes out(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(handle);
    return out;
}

Bytes makeTga(int width, int height, int bitsPerPixel, const Bytes& pixels, uint8_t imageType,
              uint8_t colorMapType, const std::string& id)
{
    Bytes out;
    out.push_back(uint8_t(id.size()));
    out.push_back(colorMapType);
    out.push_back(imageType);
    // Five colour-map bytes and four origin bytes, all zero, so no colour map data follows the id.
    out.insert(out.end(), 9, 0); // colour map fields, origin
    put16(out, uint32_t(width));
    put16(out, uint32_t(height));
    out.push_back(uint8_t(bitsPerPixel));
    // The descriptor gives 8 attribute bits only for 32 bits per pixel. The origin bit stays
    // clear, so rows are read bottom first.
    out.push_back(bitsPerPixel == 32 ? 8 : 0);
    out.insert(out.end(), id.begin(), id.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

std::string writeTempFile(const std::string& name, const Bytes& bytes)
{
    const std::filesystem::path path = test_support::testFilePath(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.string();
}

int textureWidth(unsigned name)
{
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, name);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    // The caller's binding is restored, so this query can sit between draws.
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    return width;
}

Bytes readTexture(unsigned name, unsigned format)
{
    glBindTexture(GL_TEXTURE_2D, name);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    // Any format other than GL_RGBA is sized at 3 bytes per texel.
    Bytes texels(size_t(width) * height * (format == GL_RGBA ? 4 : 3));
    // An alignment of 1 keeps RGB rows of odd width tightly packed in texels.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texels;
}

Bytes readFrame(int width, int height)
{
    // Waits for all drawing to finish. The rows come back bottom first, as GL gives them.
    glFinish();
    Bytes frame(size_t(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, frame.data());
    return frame;
}

void GlTest::SetUp()
{
    // ASSERT_NO_FATAL_FAILURE stops SetUp here if the context did not open, so no GL call runs
    // without a context.
    ASSERT_NO_FATAL_FAILURE(openContext(kWidth, kHeight));
    glEnable(GL_TEXTURE_2D);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

} // namespace imagetest

#pragma once
// Fixtures for the image tests: JPEG and TGA files made in the test, stored
// archives to extract them from, and a GL context to upload and draw into.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include "tests/support/gl_test.h"

namespace imagetest {

using Bytes = std::vector<uint8_t>;

// width x height pixels, 3 bytes each (RGB), rows top first; a smooth pattern
// that survives JPEG compression with small errors.
Bytes gradientRgb(int width, int height);

// Compresses RGB rows (top first) at the best quality; greyscale makes a
// one-component JPEG of the same picture.
Bytes makeJpeg(const Bytes& rgb, int width, int height, bool greyscale = false);

// An uncompressed TGA: 18-byte header (ID length = id.size()), the ID field,
// then the pixel bytes as given (blue, green, red[, alpha] per pixel).
Bytes makeTga(int width, int height, int bitsPerPixel, const Bytes& pixels, uint8_t imageType = 2,
              uint8_t colorMapType = 0, const std::string& id = "");

// A plain (non-solid) archive of stored members in archive order.
using test_support::buildStoredArchive;

// Writes bytes to a file in the test's temporary folder; returns its path.
std::string writeTempFile(const std::string& name, const Bytes& bytes);

// Level 0 of the texture currently bound (none bound: the name is bound
// first), read back as format / GL_UNSIGNED_BYTE with pack alignment 1.
Bytes readTexture(unsigned name, unsigned format);
int textureWidth(unsigned name);

// The frame as RGB, bottom row first (GL's order).
Bytes readFrame(int width, int height);

// A current GL context of 640 x 480 with texturing enabled (the driver's
// start-up), cleared to black.
class GlTest : public test_support::GlTest {
protected:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;
    void SetUp() override;
};

} // namespace imagetest

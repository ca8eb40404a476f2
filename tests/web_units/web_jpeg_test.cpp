// The browser's JPEG decoder (TurboJPEG built for WebAssembly) against the
// Linux one: the same pixels from the same files. What every JPEG decoder
// does is the contract's (tests/image/jpeg_decoder_contract.cpp).
//
// JPEG_PICTURES names the folder jpeg_reference made on Linux: the show's
// JPEGs and a few in other layouts, each with the pixels the Linux decoder
// gives, listed in reference.txt.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/jpeg.h"
#include "tests/image/jpeg_decoder_contract.h"
#include "tests/support/test_support.h"

namespace {

std::string pictureFolder() { return JPEG_PICTURES; }

TEST(WebJpeg, DecodesEveryPictureToTheLinuxDecodersPixels)
{
    std::ifstream list(pictureFolder() + "/reference.txt");
    std::string name;
    platform::JpegInfo want;
    int pictures = 0;
    while (list >> name >> want.width >> want.height >> want.channels) {
        SCOPED_TRACE(name);
        ++pictures;
        const auto bytes = test_support::readFileBytes(pictureFolder() + "/" + name);
        const auto expected = test_support::readFileBytes(pictureFolder() + "/" + name + ".pixels");
        platform::JpegInfo info;
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(jpegcontract::decodeAll(bytes, info, pixels));
        EXPECT_EQ(info.width, want.width);
        EXPECT_EQ(info.height, want.height);
        EXPECT_EQ(info.channels, want.channels);
        // The same library from the same source: without its SIMD code it
        // still computes the same integer transforms, so no level may differ.
        EXPECT_TRUE(pixels == expected);
    }
    EXPECT_GE(pictures, 6) << "reference.txt is missing or short";
}

} // namespace

using jpegcontract::JpegDecoderContract;
INSTANTIATE_TEST_SUITE_P(WebTurboJpeg, JpegDecoderContract, ::testing::Values(jpegcontract::Port{pictureFolder}));

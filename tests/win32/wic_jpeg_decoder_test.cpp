// The Windows JPEG decoder against the Linux one, on the same files; what
// every JPEG decoder does is the contract's (tests/image/jpeg_decoder_contract.cpp).
//
// JPEG_REFERENCE_DIR names a folder made by jpeg_reference (Linux): the
// show's JPEGs and a few made in other layouts, each with the pixels
// TurboJPEG decodes from it, listed in reference.txt.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/jpeg.h"
#include "tests/image/jpeg_decoder_contract.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Reference {
    std::string name;
    platform::JpegInfo info;
};

std::string referenceDir()
{
    const char* dir = std::getenv("JPEG_REFERENCE_DIR");
    return dir && *dir ? dir : "";
}

Bytes readFile(const std::string& path)
{
    Bytes bytes;
    std::string reason;
    EXPECT_TRUE(platform::readWholeFile(path.c_str(), bytes, reason)) << path << ": " << reason;
    return bytes;
}

std::vector<Reference> references()
{
    std::vector<Reference> list;
    std::ifstream in(referenceDir() + "\\reference.txt");
    Reference r;
    while (in >> r.name >> r.info.width >> r.info.height >> r.info.channels)
        list.push_back(r);
    return list;
}

Bytes fixture(const char* name)
{
    return readFile(referenceDir() + "\\" + name);
}

class WicJpeg : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(referenceDir().empty())
            << "set JPEG_REFERENCE_DIR to a folder made by jpeg_reference (tests/win32/run_tests.sh does)";
    }
};

TEST_F(WicJpeg, DecodesEveryImageAsTurboJpegDoes)
{
    const std::vector<Reference> list = references();
    ASSERT_GE(list.size(), 6u) << "reference.txt is missing or short";
    int largest = 0;
    std::string largestWhere;
    for (const Reference& ref : list) {
        SCOPED_TRACE(ref.name);
        const Bytes bytes = fixture(ref.name.c_str());
        platform::JpegInfo info;
        Bytes pixels;
        ASSERT_TRUE(jpegcontract::decodeAll(bytes, info, pixels));
        EXPECT_EQ(info.width, ref.info.width);
        EXPECT_EQ(info.height, ref.info.height);
        ASSERT_EQ(info.channels, ref.info.channels);
        const Bytes expected = readFile(referenceDir() + "\\" + ref.name + ".pixels");
        ASSERT_EQ(pixels.size(), expected.size());
        // CMYK from a file written the Adobe way holds inverted ink values;
        // decoders disagree on whether to undo that, so either way counts.
        int worst = 0;
        size_t worstAt = 0;
        uint64_t total = 0;
        for (const bool inverted : {false, true}) {
            if (inverted && info.channels != 4)
                break;
            int w = 0;
            size_t at = 0;
            uint64_t sum = 0;
            for (size_t i = 0; i < pixels.size(); ++i) {
                const int theirs = inverted ? 255 - expected[i] : expected[i];
                const int d = std::abs(int(pixels[i]) - theirs);
                sum += unsigned(d);
                if (d > w) {
                    w = d;
                    at = i;
                }
            }
            if (!inverted || sum < total) {
                worst = w;
                worstAt = at;
                total = sum;
            }
        }
        // Decoders may round the inverse transform and the chroma upsampling
        // differently, by a few levels; channel order or row order gone wrong
        // shows as tens of levels on average.
        EXPECT_LE(worst, 8) << "at byte " << worstAt;
        EXPECT_LT(double(total) / double(pixels.size()), 1.0);
        if (worst > largest) {
            largest = worst;
            largestWhere = ref.name;
        }
    }
    std::printf("largest difference from TurboJPEG: %d levels (%s)\n", largest, largestWhere.c_str());
}

} // namespace

// The decoder's contract on WIC.
using jpegcontract::JpegDecoderContract;
INSTANTIATE_TEST_SUITE_P(Wic, JpegDecoderContract, ::testing::Values(jpegcontract::Port{referenceDir}));

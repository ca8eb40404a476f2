// JPEG pictures: what becomes a texture, what is refused (from its header,
// before decoding), and the pixels that arrive on the GPU; the JPEG decoder's
// contract on TurboJPEG.

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>

#include "flat_progressive_jpeg.h"
#include "formats/jpeg_structure.h"
#include "image/jpeg_texture.h"
#include "image_test_support.h"
#include "jpeg_decoder_contract.h"
#include "platform/jpeg.h"
#include "platform/testing/test_backends.h"

using namespace imagetest;

namespace {

// Largest difference between two equally long byte strings.
int maxDifference(const Bytes& a, const Bytes& b)
{
    // Compares over the shorter length, but returns 256 when the lengths differ. That is more than
    // any byte difference can be, so a size mismatch fails every EXPECT_LE bound. Example: {10,
    // 20} against {12, 17} gives 3.
    int worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return a.size() == b.size() ? worst : 256;
}

// The JPEG's frame header with another size written into it.
Bytes withSize(Bytes jpeg, int width, int height)
{
    // Stops at the first baseline (0xC0) or extended (0xC1) frame marker that has eight bytes
    // after it. Height goes at +5 and +6, then width at +7 and +8, big-endian, so only the low 16
    // bits of each value are kept. Example: 60000 is written as 0xEA, 0x60.
    for (size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC1)) {
            jpeg[i + 5] = uint8_t(height >> 8);
            jpeg[i + 6] = uint8_t(height);
            jpeg[i + 7] = uint8_t(width >> 8);
            jpeg[i + 8] = uint8_t(width);
            return jpeg;
        }
    // With no frame header found, the bytes come back unchanged and the failure is recorded.
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

TEST(JpegDecoding, ReportsSizeAndChannelsAndDecodesTopRowFirst)
{
    const Bytes rgb = gradientRgb(40, 24);
    platform::JpegInfo info;
    const Bytes colour = makeJpeg(rgb, 40, 24);
    ASSERT_TRUE(platform::readJpegInfo(colour.data(), colour.size(), info));
    EXPECT_EQ(info.width, 40);
    EXPECT_EQ(info.height, 24);
    EXPECT_EQ(info.channels, 3);
    Bytes pixels(40 * 24 * 3);
    ASSERT_TRUE(platform::decodeJpeg(colour.data(), colour.size(), info, pixels.data()));
    // JPEG loss of up to 6 per byte is allowed, and the 256 returned on a length mismatch also
    // makes this check the decoded size.
    EXPECT_LE(maxDifference(pixels, rgb), 6);

    const Bytes grey = makeJpeg(rgb, 40, 24, true);
    ASSERT_TRUE(platform::readJpegInfo(grey.data(), grey.size(), info));
    EXPECT_EQ(info.channels, 1);

    // It starts with the start-of-image marker, but 0xFF 0x00 is not a segment marker, so the
    // header read fails.
    const Bytes notJpeg = {0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3};
    EXPECT_FALSE(platform::readJpegInfo(notJpeg.data(), notJpeg.size(), info));
    EXPECT_FALSE(platform::readJpegInfo(nullptr, 0, info));
}

TEST(JpegDecoding, SquareColourImagesOnlyAndNoLargerThanTheLimit)
{
    const Bytes square = makeJpeg(gradientRgb(32, 32), 32, 32);
    int side = -1;
    // The limit of 32 equals the side, so a picture exactly at the caller's limit is accepted.
    uint8_t* pixels = decodeSquareJpeg(square.data(), square.size(), 32, side);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(side, 32);
    EXPECT_LE(maxDifference(Bytes(pixels, pixels + 32 * 32 * 3), gradientRgb(32, 32)), 6);
    // The caller owns the returned pixels and frees them with free().
    std::free(pixels);

    // At the limit a picture is still taken.
    const Bytes atLimit = flatProgressiveJpeg(kMaxPictureSide);
    // The caller allows 16384, more than kMaxPictureSide, so the cap that applies here is the
    // picture limit rather than the caller's.
    pixels = decodeSquareJpeg(atLimit.data(), atLimit.size(), 16384, side);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(side, kMaxPictureSide);
    const size_t count = size_t(kMaxPictureSide) * kMaxPictureSide * 3;
    // The flat progressive picture decodes to 128 in every byte of every pixel.
    EXPECT_EQ(std::count(pixels, pixels + count, uint8_t(128)), std::ptrdiff_t(count));
    std::free(pixels);

    Bytes truncated = square;
    truncated.resize(square.size() / 2);
    struct Case {
        const char* what;
        Bytes jpeg;
        int maxSide;
    };
    const Case refused[] = {
        {"larger than the limit", square, 31},
        {"not square", makeJpeg(gradientRgb(32, 16), 32, 16), 4096},
        {"greyscale", makeJpeg(gradientRgb(32, 32), 32, 32, true), 4096},
        {"cut short", truncated, 4096},
        // Refused from the header: 60000 x 60000 x 3 bytes is never allocated.
        {"header claims 60000 x 60000", withSize(square, 60000, 60000), 16384},
        {"not a JPEG", makeTga(4, 4, 24, Bytes(48)), 4096},
        // Whatever the GPU takes, no picture over the show's own limit.
        {"progressive, one pixel over the picture limit", flatProgressiveJpeg(kMaxPictureSide + 1), 16384},
        {"progressive 16384 x 16384", flatProgressiveJpeg(16384), 16384},
        {"baseline, header claims the limit + 8", withSize(square, kMaxPictureSide + 8, kMaxPictureSide + 8), 16384},
    };
    for (const Case& c : refused) {
        // Reset to −1 before each case, so the check below sees that a refusal sets the side to 0.
        side = -1;
        EXPECT_EQ(decodeSquareJpeg(c.jpeg.data(), c.jpeg.size(), c.maxSide, side), nullptr) << c.what;
        EXPECT_EQ(side, 0) << c.what;
    }
}

// The frame header read by our own marker walk, before any decoder is asked.
TEST(JpegFrameSize, ReadsTheFrameHeaderAfterTheSegmentsBeforeIt)
{
    const Bytes baseline = makeJpeg(gradientRgb(40, 24), 40, 24);
    formats::JpegFrameSize frame;
    // Three components here, since the baseline picture is colour.
    ASSERT_TRUE(formats::readJpegFrameSize(baseline.data(), baseline.size(), frame));
    EXPECT_EQ(frame.width, 40);
    EXPECT_EQ(frame.height, 24);
    EXPECT_EQ(frame.components, 3);
    const Bytes progressive = flatProgressiveJpeg(16384);
    // The walk reads the 16384 side from the header without decoding the picture.
    ASSERT_TRUE(formats::readJpegFrameSize(progressive.data(), progressive.size(), frame));
    EXPECT_EQ(frame.width, 16384);
    EXPECT_EQ(frame.height, 16384);

    // Up to the frame header and no further: the walk stops there.
    const uint8_t sofMarker[] = {0xFF, 0xC0};
    const size_t sof = size_t(std::search(baseline.begin(), baseline.end(), std::begin(sofMarker),
                                          std::end(sofMarker)) - baseline.begin());
    // Both cuts below must end inside the file.
    ASSERT_LT(sof + 19, baseline.size());
    // 0xFF 0xC0, then 17 bytes: length, precision, height, width, three components.
    Bytes upToFrame(baseline.begin(), baseline.begin() + long(sof) + 19);
    // One byte short: the third component's last byte is missing.
    Bytes frameCut(baseline.begin(), baseline.begin() + long(sof) + 18);
    Bytes scanFirst = baseline;
    // The frame marker's second byte becomes the start-of-scan code, so a scan appears before any
    // frame header.
    scanFirst[sof + 1] = 0xDA;
    Bytes noFill = baseline;
    // Byte 2 is where the first segment after start-of-image must begin with 0xFF.
    noFill[2] = 0x00;
    struct Case {
        const char* what;
        Bytes jpeg;
        bool ok;
    };
    const Case cases[] = {
        {"cut just after the frame header", upToFrame, true},
        {"cut inside the frame header", frameCut, false},
        {"a scan before any frame header", scanFirst, false},
        {"a segment that does not start with 0xFF", noFill, false},
        {"SOI alone", {0xFF, 0xD8}, false},
        {"not a JPEG", makeTga(4, 4, 24, Bytes(48)), false},
    };
    for (const Case& c : cases) {
        // Exactly the file's bytes, so a read past them is seen.
        std::vector<uint8_t> exact(c.jpeg);
        // Asks the vector to drop any spare capacity, so the bytes end where the allocation does
        // and a sanitizer can catch a read past them.
        exact.shrink_to_fit();
        EXPECT_EQ(formats::readJpegFrameSize(exact.data(), exact.size(), frame), c.ok) << c.what;
    }
}

// A separate name for the fixture, sharing the GL context set up by GlTest.
class JpegTextureTest : public GlTest {};

TEST_F(JpegTextureTest, SquareColourImageBecomesAnRgbTextureWithRepeatAndLinear)
{
    // 33 x 3 = 99 bytes a row: only unpack alignment 1 gets this one right.
    const std::string archive = writeTempFile(
        "t.rar", buildStoredArchive({{"data/loader.jpg", makeJpeg(gradientRgb(256, 256), 256, 256)},
                                    {"data/odd.jpg", makeJpeg(gradientRgb(33, 33), 33, 33)}}));
    platform::testing::RecordingMessageBoxes boxes;

    JpegTexture loader("data/loader.jpg", archive.c_str());
    // The constructor reads the member from the archive and uploads it; name is the GL texture it
    // made.
    ASSERT_EQ(textureWidth(loader.name), 256);
    // The texture is bound only for the queries and unbound afterwards, so the binding check
    // further down sees what the constructors left behind.
    glBindTexture(GL_TEXTURE_2D, loader.name);
    GLint height = 0, format = 0, wrapS = 0, wrapT = 0, minFilter = 0, magFilter = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(height, 256);
    // GL_RGB internal format: three channels, no alpha.
    EXPECT_EQ(format, GL_RGB);
    EXPECT_EQ(wrapS, GL_REPEAT);
    EXPECT_EQ(wrapT, GL_REPEAT);
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(magFilter, GL_LINEAR);
    // Top row first, red along x, green down y.
    EXPECT_LE(maxDifference(readTexture(loader.name, GL_RGB), gradientRgb(256, 256)), 6);

    JpegTexture odd("data/odd.jpg", archive.c_str());
    // An odd width of 33 checks that rows are not padded on upload.
    ASSERT_EQ(textureWidth(odd.name), 33);
    EXPECT_LE(maxDifference(readTexture(odd.name, GL_RGB), gradientRgb(33, 33)), 6);

    GLint bound = -1;
    // After two textures are made, nothing is bound, so the constructor restores the binding of 0.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    GLfloat envMode = 0;
    // The texture environment stays at GL_MODULATE.
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
    EXPECT_EQ(envMode, GLfloat(GL_MODULATE));
    // No message box is shown for pictures that load.
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(JpegTextureTest, OtherImagesLeaveATextureWithoutAnImageAndNoMessage)
{
    GLint maxSide = 0;
    // The GPU's own size limit; a header claiming one more than it must be refused.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    const Bytes square = makeJpeg(gradientRgb(64, 64), 64, 64);
    Bytes truncated = square;
    // Dropping the last 40 bytes removes the end of the scan and the end-of-image marker.
    truncated.resize(square.size() - 40);
    const std::vector<std::pair<std::string, Bytes>> members = {
        {"data/wide.jpg", makeJpeg(gradientRgb(256, 128), 256, 128)},
        {"data/grey.jpg", makeJpeg(gradientRgb(64, 64), 64, 64, true)},
        {"data/cut.jpg", truncated},
        {"data/huge.jpg", withSize(square, maxSide + 1, maxSide + 1)},
        {"data/empty.jpg", {}},
        {"data/tga.jpg", makeTga(4, 4, 24, Bytes(48))},
    };
    const std::string archive = writeTempFile("t.rar", buildStoredArchive(members));
    platform::testing::RecordingMessageBoxes boxes;
    for (const char* name : {"data/wide.jpg", "data/grey.jpg", "data/cut.jpg", "data/huge.jpg", "data/empty.jpg",
                             "data/tga.jpg", "data/missing.jpg"}) {
        // Each refused member still gets a texture name (non-zero), but its level 0 has width 0,
        // meaning no image was uploaded.
        JpegTexture texture(name, archive.c_str());
        EXPECT_NE(texture.name, 0u) << name;
        EXPECT_EQ(textureWidth(texture.name), 0) << name;
    }
    // A missing archive behaves like a refused member: a name, with no image.
    JpegTexture noArchive("data/wide.jpg", (archive + ".absent").c_str());
    EXPECT_EQ(textureWidth(noArchive.name), 0);
    EXPECT_TRUE(boxes.boxes.empty());
    // None of the refusals leave a GL error behind.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace

// The decoder's contract on TurboJPEG.
namespace {
// JPEG_PICTURES is the folder of reference pictures, supplied as a string by the build.
std::string pictureFolder() { return JPEG_PICTURES; }
} // namespace
using jpegcontract::JpegDecoderContract;
// Runs every contract test once against the decoder built on TurboJPEG.
INSTANTIATE_TEST_SUITE_P(TurboJpeg, JpegDecoderContract, ::testing::Values(jpegcontract::Port{pictureFolder}));

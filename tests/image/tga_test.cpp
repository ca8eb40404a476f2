// TGA pictures: header checks, pixel order, and the upload of what was read.

#include <GL/gl.h>

#include <cstdlib>

#include "image/tga_texture.h"
#include "image_test_support.h"
#include "platform/testing/test_backends.h"

using namespace imagetest;

namespace {

// side x side pixels of the given depth; pixel i holds bytes 10 + i*k ... (wrapping).
Bytes pattern(int side, int bytesPerPixel)
{
    // Byte i is 10 + 10 * channel + 7 * pixel index, modulo 256. With 4 bytes a pixel, pixel 0 is
    // 10, 20, 30, 40 and pixel 1 is 17, 27, 37, 47. Channels differ within a pixel, so a swap
    // shows.
    Bytes pixels(size_t(side) * side * bytesPerPixel);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(10 + 10 * (i % bytesPerPixel) + 7 * (i / bytesPerPixel));
    return pixels;
}

// What the texture should hold for file pixels: first and third byte exchanged.
Bytes swapped(Bytes pixels, int bytesPerPixel)
{
    // Swapping the first and third byte of each pixel turns 10, 20, 30, 40 into 30, 20, 10, 40.
    for (size_t i = 0; i < pixels.size(); i += bytesPerPixel)
        std::swap(pixels[i], pixels[i + 2]);
    return pixels;
}

// The stream points straight at the vector's bytes, so the vector must outlive the read.
bool readsFrom(const Bytes& file, TgaImage& image)
{
    MemoryStream stream;
    stream.size = int32_t(file.size());
    stream.data = const_cast<uint8_t*>(file.data());
    return readTgaImage(stream, image);
}

TEST(TgaReader, ConvertsPixelsToRedGreenBlueKeepingRowOrder)
{
    struct Case {
        int bits;
        unsigned format;
        std::string id;
    };
    // Both depths are tried with and without an ID field. A non-empty ID moves the pixel data to
    // 18 + ID length.
    const Case cases[] = {{32, GL_RGBA, ""}, {24, GL_RGB, ""}, {32, GL_RGBA, "an image ID"}, {24, GL_RGB, "x"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, ID length " << c.id.size());
        const int bytesPerPixel = c.bits / 8;
        const Bytes pixels = pattern(5, bytesPerPixel);
        TgaImage image;
        // Type 2 with colour map 0 is the accepted combination; the refusal table varies exactly
        // these two arguments.
        ASSERT_TRUE(readsFrom(makeTga(5, 5, c.bits, pixels, 2, 0, c.id), image));
        EXPECT_EQ(image.width, 5);
        EXPECT_EQ(image.height, 5);
        EXPECT_EQ(image.format, c.format);
        // The pixels start after the ID field, not at offset 18.
        EXPECT_EQ(Bytes(image.pixels, image.pixels + pixels.size()), swapped(pixels, bytesPerPixel));
        // The reader's pixel buffer is released with std::free.
        std::free(image.pixels);
    }
}

TEST(TgaReader, TakesAPictureAtTheSizeLimit)
{
    // kMaxPictureSide squared at 4 bytes a pixel, the largest picture expected to be accepted.
    const Bytes pixels = pattern(kMaxPictureSide, 4);
    TgaImage image;
    ASSERT_TRUE(readsFrom(makeTga(kMaxPictureSide, kMaxPictureSide, 32, pixels), image));
    EXPECT_EQ(image.width, kMaxPictureSide);
    EXPECT_EQ(Bytes(image.pixels, image.pixels + pixels.size()), swapped(pixels, 4));
    std::free(image.pixels);
}

// Every way a file is refused, as one table; none of them may read outside the file.
struct Refusal {
    const char* what;
    Bytes file;
};

std::vector<Refusal> refusals()
{
    const Bytes full32 = pattern(16, 4);
    Bytes oneShort = makeTga(16, 16, 32, full32);
    // The file is one byte short of 16 * 16 * 4 = 1024 pixel bytes.
    oneShort.pop_back();
    Bytes shortHeader = makeTga(16, 16, 32, full32);
    // 17 bytes, one fewer than the 18-byte header.
    shortHeader.resize(17);
    Bytes idEatsPixels = makeTga(16, 16, 32, full32, 2, 0, "id");
    // The 2-byte ID moves the pixel data 2 bytes on, and the 2 bytes dropped here leave the file 2
    // bytes short of full pixel data.
    idEatsPixels.resize(idEatsPixels.size() - 2);
    return {
        {"not square", makeTga(64, 32, 32, pattern(64, 4))},
        {"run-length type 10", makeTga(16, 16, 32, full32, 10)},
        {"colour-mapped", makeTga(16, 16, 32, full32, 2, 1)},
        {"colour-mapped type 1", makeTga(16, 16, 32, full32, 1, 1)},
        {"16-bit", makeTga(16, 16, 16, pattern(16, 2))},
        {"8-bit", makeTga(16, 16, 8, pattern(16, 1))},
        {"one byte short", oneShort},
        {"ID field pushes the pixels past the end", idEatsPixels},
        {"header only", makeTga(16, 16, 32, {})},
        {"shorter than the header", shortHeader},
        {"three bytes", {0, 0, 2}},
        {"empty", {}},
        {"65535 x 65535 with a few pixels", makeTga(65535, 65535, 32, full32)},
        // Whole, but a side over the picture limit.
        {"one pixel over the limit", makeTga(kMaxPictureSide + 1, kMaxPictureSide + 1, 24,
                                             Bytes(size_t(kMaxPictureSide + 1) * (kMaxPictureSide + 1) * 3))},
    };
}

TEST(TgaReader, RefusesWhatItCannotShowWithoutReadingPastTheFile)
{
    for (const Refusal& r : refusals()) {
        // A copy of exactly the file's size, so a read past it is a fault the
        // sanitizers see.
        auto* exact = static_cast<uint8_t*>(std::malloc(r.file.size() ? r.file.size() : 1));
        std::copy(r.file.begin(), r.file.end(), exact);
        MemoryStream stream;
        stream.size = int32_t(r.file.size());
        stream.data = exact;
        TgaImage image;
        EXPECT_FALSE(readTgaImage(stream, image)) << r.what;
        // A refused file leaves no pixel buffer for the caller to free.
        EXPECT_EQ(image.pixels, nullptr) << r.what;
        std::free(exact);
    }
}

class TgaTextureTest : public GlTest {};

TEST_F(TgaTextureTest, ThirtyTwoBitFileUploadsRedGreenBlueAlpha)
{
    Bytes pixels = pattern(128, 4);
    // The first file pixel is set to 10, 20, 30, 40, which must arrive as texel 30, 20, 10, 40.
    pixels[0] = 10;
    pixels[1] = 20;
    pixels[2] = 30;
    pixels[3] = 40;
    const std::string archive =
        writeTempFile("t.rar", buildStoredArchive({{"data/sprite.tga", makeTga(128, 128, 32, pixels)},
                                                  {"data/back.tga", makeTga(33, 33, 24, pattern(33, 3))}}));
    platform::testing::RecordingMessageBoxes boxes;

    TgaTexture sprite("data/sprite.tga", archive.c_str());
    EXPECT_EQ(sprite.pixelFormat, unsigned(GL_RGBA));
    // Width 0 would mean no level-0 image, and the texel reads below would then have nothing to
    // compare.
    ASSERT_EQ(textureWidth(sprite.name), 128);
    const Bytes texels = readTexture(sprite.name, GL_RGBA);
    EXPECT_EQ((Bytes{texels[0], texels[1], texels[2], texels[3]}), (Bytes{30, 20, 10, 40}));
    EXPECT_EQ(texels, swapped(pixels, 4)) << "rows in file order";

    // 24-bit, odd width: 33 * 3 bytes a row is no multiple of 4.
    TgaTexture back("DATA\\BACK.TGA", archive.c_str());
    EXPECT_EQ(back.pixelFormat, unsigned(GL_RGB));
    ASSERT_EQ(textureWidth(back.name), 33);
    EXPECT_EQ(readTexture(back.name, GL_RGB), swapped(pattern(33, 3), 3));

    // What the upload leaves behind.
    GLint bound = -1, wrapS = 0, wrapT = 0, minFilter = 0, magFilter = 0, format = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    GLfloat envMode = 0;
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
    EXPECT_EQ(envMode, GLfloat(GL_MODULATE));
    glBindTexture(GL_TEXTURE_2D, sprite.name);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(wrapS, GL_REPEAT);
    EXPECT_EQ(wrapT, GL_REPEAT);
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(magFilter, GL_LINEAR);
    EXPECT_EQ(format, GL_RGBA);
    // A successful load shows no message box.
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(TgaTextureTest, RefusedFilesLeaveATextureWithoutAnImageAndNoMessage)
{
    std::vector<std::pair<std::string, Bytes>> members;
    for (const Refusal& r : refusals())
        members.push_back({std::string("data/") + r.what + ".tga", r.file});
    const std::string archive = writeTempFile("t.rar", buildStoredArchive(members));
    platform::testing::RecordingMessageBoxes boxes;
    // The name is added only after the archive is built, so this member is missing from the file.
    members.push_back({"data/not in the archive.tga", {}});
    for (const auto& [name, file] : members) {
        TgaTexture texture(name.c_str(), archive.c_str());
        // A refused file still gets a texture name, but pixelFormat stays 0 and the texture has no
        // level-0 image, hence width 0.
        EXPECT_NE(texture.name, 0u) << name;
        EXPECT_EQ(texture.pixelFormat, 0u) << name;
        EXPECT_EQ(textureWidth(texture.name), 0) << name;
    }
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace

// `inspect texture`: the real tool on archives made here.

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "flat_progressive_jpeg.h"
#include "image/image_texture.h"
#include "image_test_support.h"
#include "platform/jpeg.h"
#include "tools/inspect/sha256.h"

using namespace imagetest;

namespace {

test_support::CommandResult inspect(const std::string& archive, const std::string& member)
{
    // The tool's GL driver keeps allocations to the end, which a sanitizer build's leak check would count.
    // A read that blocks (a FIFO for the archive) ends the run instead of the suite.
    test_support::RunOptions options;
    options.environment = {"ASAN_OPTIONS=detect_leaks=0"};
    return test_support::runProgram({"timeout", "60", INSPECT_PATH, "texture", archive, member}, options);
}

TEST(Sha256, KnownDigests)
{
    struct Case {
        std::string text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits in the block of the tail.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        // 64 bytes: one whole block, then a block of padding alone.
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sha256Hex(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()), c.digest) << c.text.size();
}

TEST(InspectTexture, PrintsSizeFormatAndDigestOfTheUploadedTexels)
{
    const Bytes jpeg = makeJpeg(gradientRgb(96, 96), 96, 96);
    Bytes tga32(20 * 20 * 4), tga24(7 * 7 * 3);
    for (size_t i = 0; i < tga32.size(); ++i)
        tga32[i] = uint8_t(i * 13);
    for (size_t i = 0; i < tga24.size(); ++i)
        tga24[i] = uint8_t(i * 7 + 1);
    const std::string archive = writeTempFile(
        "data.rar", buildStoredArchive({{"data/picture.jpg", jpeg},
                                       {"data/sprite.tga", makeTga(20, 20, 32, tga32)},
                                       {"data/small.TGA", makeTga(7, 7, 24, tga24, 2, 0, "id")},
                                       {"data/grey.jpg", makeJpeg(gradientRgb(16, 16), 16, 16, true)},
                                       {"data/wide.tga", makeTga(8, 4, 24, Bytes(96))}}));

    // The JPEG's texels are what the decoder gives; the TGA's are the file's
    // pixels with blue and red exchanged.
    platform::JpegInfo info;
    ASSERT_TRUE(platform::readJpegInfo(jpeg.data(), jpeg.size(), info));
    Bytes decoded(96 * 96 * 3);
    ASSERT_TRUE(platform::decodeJpeg(jpeg.data(), jpeg.size(), info, decoded.data()));
    for (size_t i = 0; i < tga32.size(); i += 4)
        std::swap(tga32[i], tga32[i + 2]);
    for (size_t i = 0; i < tga24.size(); i += 3)
        std::swap(tga24[i], tga24[i + 2]);

    struct Case {
        const char* member;
        std::string expected;
    };
    const Case cases[] = {
        {"data/picture.jpg", "96x96 RGB " + sha256Hex(decoded.data(), decoded.size()) + "\n"},
        {"data/sprite.tga", "20x20 RGBA " + sha256Hex(tga32.data(), tga32.size()) + "\n"},
        {"DATA\\SMALL.tga", "7x7 RGB " + sha256Hex(tga24.data(), tga24.size()) + "\n"},
        {"data/grey.jpg", "no image\n"},
        {"data/wide.tga", "no image\n"},
        {"data/missing.jpg", "no image\n"},
    };
    for (const Case& c : cases) {
        const test_support::CommandResult run = inspect(archive, c.member);
        EXPECT_EQ(run.status, 0) << c.member;
        EXPECT_EQ(run.out, c.expected) << c.member;
    }
}

// A picture whose header claims more than the limit is refused from the header:
// a 16384 x 16384 progressive JPEG (1.5 MB of file) would otherwise take
// gigabytes to decode. At the limit it is still taken.
TEST(InspectTexture, PicturesOverTheSizeLimitAreRefusedFromTheirHeader)
{
    const int over = kMaxPictureSide + 1;
    const std::string archive = writeTempFile(
        "big.rar", buildStoredArchive({{"data/limit.jpg", flatProgressiveJpeg(kMaxPictureSide)},
                                      {"data/over.jpg", flatProgressiveJpeg(over)},
                                      {"data/bomb.jpg", flatProgressiveJpeg(16384)},
                                      {"data/over.tga", makeTga(over, over, 24, Bytes(size_t(over) * over * 3))}}));
    const Bytes grey(size_t(kMaxPictureSide) * kMaxPictureSide * 3, 128);
    const std::string side = std::to_string(kMaxPictureSide);
    struct Case {
        const char* member;
        std::string expected;
    };
    const Case cases[] = {
        {"data/limit.jpg", side + "x" + side + " RGB " + sha256Hex(grey.data(), grey.size()) + "\n"},
        {"data/over.jpg", "no image\n"},
        {"data/bomb.jpg", "no image\n"},
        {"data/over.tga", "no image\n"},
    };
    for (const Case& c : cases) {
        const test_support::CommandResult run = inspect(archive, c.member);
        EXPECT_EQ(run.status, 0) << c.member;
        EXPECT_EQ(run.out, c.expected) << c.member;
    }
}

TEST(InspectTexture, AnArchiveThatCannotBeReadExitsWithOne)
{
    const std::string notArchive = writeTempFile("not.rar", makeTga(4, 4, 24, Bytes(48)));
    // A FIFO with no writer is refused at once (the time limit only turns a
    // wait into a failure instead of a hang).
    const std::string fifo = test_support::testFilePath("fifo.rar").string();
    std::remove(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = test_support::testFilePath("folder.rar").string();
    std::filesystem::create_directories(folder);
    for (const std::string& path : {notArchive, notArchive + ".absent", fifo, folder}) {
        const test_support::CommandResult run = inspect(path, "data/picture.jpg");
        EXPECT_EQ(run.status, 1) << path;
        EXPECT_EQ(run.out, "") << path;
    }
}

} // namespace

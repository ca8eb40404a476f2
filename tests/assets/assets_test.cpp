// The generated data: every member the scenes name is there and is something their
// loaders accept, the meshes face the right way and fit their cameras, the music is
// 172 s, loops without a gap and never clips, and a second run gives the same bytes.

#include <gtest/gtest.h>

#include "archive/archive_reader.h"
#include "tools/assetgen/contact_sheet.h"
#include "tests/support/test_support.h"
#include "tests/support/three_ds_objects.h"
#include "tools/capture/png_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <libopenmpt/libopenmpt.h>
#include <map>
#include <mpg123.h>
#include <optional>
#include <string>
#include <turbojpeg.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kAssets = SHOW_ASSET_DIR;
const fs::path kTree = kAssets / "tree";

std::vector<uint8_t> readFile(const fs::path& path)
{
    return test_support::readFileBytes(path);
}

uint16_t u16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }

// ---------------------------------------------------------------- pictures

struct PictureCase {
    const char* member;
    int size;
};

// Every picture member the scenes and the driver load.
const PictureCase kJpegs[] = {
    {"data/loader.jpg", 512},     {"data/spiral_back.jpg", 512},     {"data/start_flare.jpg", 256},
    {"data/kasse_back.jpg", 512}, {"data/torus_1.jpg", 256},         {"data/vortex_back.jpg", 512},
    {"data/hair.jpg", 256},       {"data/twist_back.jpg", 512},      {"data/twist1.jpg", 256},
    {"data/twist2.jpg", 256},     {"data/twist3.jpg", 256},          {"data/beam_back.jpg", 512},
    {"data/fly.jpg", 512},        {"data/flare.jpg", 256},           {"data/torus_2.jpg", 256},
    {"data/onyx.jpg", 512},       {"data/torus_texture_1.jpg", 256}, {"data/torus_texture_2.jpg", 256},
};

struct Decoded {
    int width = 0, height = 0, colorspace = -1;
    std::vector<uint8_t> rgb;
};

std::optional<Decoded> decodeJpeg(const std::vector<uint8_t>& bytes)
{
    tjhandle h = tjInitDecompress();
    Decoded d;
    int subsamp = 0;
    bool ok = tjDecompressHeader3(h, bytes.data(), bytes.size(), &d.width, &d.height, &subsamp, &d.colorspace) == 0;
    if (ok) {
        d.rgb.resize(size_t(d.width) * d.height * 3);
        ok = tjDecompress2(h, bytes.data(), bytes.size(), d.rgb.data(), d.width, 0, d.height, TJPF_RGB, 0) == 0;
    }
    tjDestroy(h);
    return ok ? std::optional<Decoded>(d) : std::nullopt;
}

TEST(AssetPictures, EveryJpegIsASquareColourPictureOfItsSize)
{
    for (const PictureCase& c : kJpegs) {
        SCOPED_TRACE(c.member);
        auto d = decodeJpeg(readFile(kTree / c.member));
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->width, c.size);
        EXPECT_EQ(d->height, c.size);
        EXPECT_EQ(d->colorspace, TJCS_YCbCr); // three channels; a grey picture would be refused
        // Not a blank picture: some spread of brightness.
        auto [lo, hi] = std::minmax_element(d->rgb.begin(), d->rgb.end());
        EXPECT_GT(*hi - *lo, 60);
    }
}

TEST(AssetPictures, FlaresAreGlowsOnBlack)
{
    // Added onto the frame as sprites and used as sphere maps: black all round the edge,
    // bright in the middle.
    for (const char* member : {"data/start_flare.jpg", "data/flare.jpg"}) {
        SCOPED_TRACE(member);
        auto d = decodeJpeg(readFile(kTree / member));
        ASSERT_TRUE(d.has_value());
        const int n = d->width;
        auto px = [&](int x, int y) { return &d->rgb[(size_t(y) * n + x) * 3]; };
        int edge = 0;
        for (int i = 0; i < n; ++i)
            for (const uint8_t* p : {px(i, 0), px(i, n - 1), px(0, i), px(n - 1, i)})
                edge = std::max({edge, int(p[0]), int(p[1]), int(p[2])});
        EXPECT_LE(edge, 6);
        const uint8_t* centre = px(n / 2, n / 2);
        EXPECT_GE(std::max({centre[0], centre[1], centre[2]}), 230);
    }
}

struct Tga {
    int width = 0, height = 0;
    std::vector<uint8_t> bgra;
    uint8_t alpha(int x, int y) const { return bgra[(size_t(y) * width + x) * 4 + 3]; }
};

Tga readTga(const std::string& member)
{
    std::vector<uint8_t> b = readFile(kTree / member);
    Tga t;
    EXPECT_GE(b.size(), 18u);
    if (b.size() < 18)
        return t;
    EXPECT_EQ(b[0], 0);    // no ID field: the reader takes pixels from offset 18
    EXPECT_EQ(b[1], 0);    // no colour map
    EXPECT_EQ(b[2], 2);    // uncompressed true colour
    EXPECT_EQ(b[16], 32);  // with alpha
    EXPECT_EQ(b[17], 0x28); // rows top first, 8 alpha bits
    t.width = u16(b, 12);
    t.height = u16(b, 14);
    EXPECT_EQ(t.width, t.height);
    EXPECT_EQ(t.width, 512);
    EXPECT_EQ(b.size(), 18 + size_t(t.width) * t.height * 4);
    if (b.size() == 18 + size_t(t.width) * t.height * 4)
        t.bgra.assign(b.begin() + 18, b.end());
    else
        t.width = t.height = 0;
    return t;
}

TEST(AssetPictures, CreditsLetteringPassesTheAlphaTestAndNothingElseDoes)
{
    Tga t = readTga("data/credits.tga");
    ASSERT_GT(t.width, 0);
    // Drawn with the colour's alpha at 0.75 and a "greater than 0.5" test: lettering needs
    // alpha above 2/3, the rest must stay below. Alpha is two-valued, so filtering between
    // texels cannot make the ground pass.
    size_t letters = 0, lettersLow = 0;
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) {
            const uint8_t a = t.alpha(x, y);
            ASSERT_TRUE(a == 0 || a == 255) << x << "," << y;
            if (a == 255) {
                ++letters;
                if (y >= t.height * 3 / 4)
                    ++lettersLow;
            }
        }
    EXPECT_GT(letters, size_t(t.width) * t.height / 100); // there is lettering
    EXPECT_EQ(lettersLow, 0u); // the quad rises to show only the top three quarters
}

TEST(AssetPictures, HexagonBandIsVisibleBelowHalfAlphaInTheLowerScreen)
{
    Tga t = readTga("data/sexkanter.tga");
    ASSERT_GT(t.width, 0);
    // The scene draws texels with alpha below 0.5. The quad at y = -0.75 shows picture
    // rows 0 .. 5/8 of the height, row r at screen height 0.25 - 2 r / H: the band belongs
    // to the lower part of the screen (rows below the middle, r > H/8) and within view.
    size_t visible = 0, misplaced = 0, bright = 0;
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) {
            const uint8_t a = t.alpha(x, y);
            ASSERT_TRUE(a == 0 || a == 255);
            if (a == 0) {
                ++visible;
                if (y < t.height / 8 || y >= t.height * 5 / 8)
                    ++misplaced;
            } else {
                // Hidden texels are dark: when a fade-in elsewhere leaves the current alpha
                // below one half, the whole tile passes the test and shows as a dark band.
                const uint8_t* p = &t.bgra[(size_t(y) * t.width + x) * 4];
                bright += std::max({p[0], p[1], p[2]}) > 40;
            }
        }
    EXPECT_EQ(bright, 0u);
    EXPECT_GT(visible, size_t(t.width) * t.height / 50);
    EXPECT_EQ(misplaced, 0u);
    // Two copies side by side join up: the pattern's left and right edge columns match
    // those of a pattern that repeats with the width (column 0 next to column W-1).
    size_t seamDiff = 0;
    for (int y = 0; y < t.height; ++y)
        seamDiff += (t.alpha(0, y) != t.alpha(t.width - 1, y));
    EXPECT_LT(seamDiff, size_t(t.height) / 50);
}

// ---------------------------------------------------------------- meshes

using three_ds::Vec;
using three_ds::FileObject;
using three_ds::readObjects;

struct MeshCase {
    const char* member;
    std::vector<const char*> names;
    float minRadius, maxRadius; // distance of the farthest vertex from the file's origin
    size_t maxTriangles;        // for the whole file
};

const MeshCase kMeshes[] = {
    {"3ds/kasse_kugle.3ds", {"Sphere01"}, 8, 15, 2000},
    {"3ds/beam2.3ds", {"Sphere01"}, 0.3f, 0.8f, 1000},
    {"3ds/blob.3ds", {"Blob01"}, 40, 65, 4000},
    {"3ds/torus.3ds", {"Torus01"}, 110, 160, 4000},
    // Drawn H/2 times a frame: a few hundred triangles for all three cylinders.
    {"3ds/twist.3ds", {"Cylinder01", "Cylinder02", "Cylinder03"}, 250, 450, 400},
    {"3ds/hair3.3ds", {"Cylinder05"}, 25, 60, 2000},
};

TEST(AssetMeshes, EveryNamedObjectIsThereWithMappingAndValidFaces)
{
    for (const MeshCase& c : kMeshes) {
        SCOPED_TRACE(c.member);
        const auto objects = readObjects(readFile(kTree / c.member));
        size_t triangles = 0;
        float farthest = 0;
        for (const char* name : c.names) {
            SCOPED_TRACE(name);
            auto it = objects.find(name); // exact spelling: the scenes look meshes up case-sensitively
            ASSERT_NE(it, objects.end());
            const FileObject& o = it->second;
            ASSERT_FALSE(o.vertices.empty());
            ASSERT_FALSE(o.faces.empty());
            EXPECT_EQ(o.uvCount, o.vertices.size());
            for (uint32_t i : o.faces)
                ASSERT_LT(i, o.vertices.size());
            triangles += o.faces.size() / 3;
            for (const Vec& v : o.vertices)
                farthest = std::max(farthest, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
        }
        EXPECT_EQ(objects.size(), c.names.size());
        EXPECT_LE(triangles, c.maxTriangles);
        EXPECT_GE(farthest, c.minRadius);
        EXPECT_LE(farthest, c.maxRadius);
    }
}

TEST(AssetMeshes, LoadedFacesTurnSoThatCullingFrontFacesRemovesTheFarSide)
{
    // Once the reader has negated z, every closed mesh must wind its faces clockwise seen
    // from outside: then the near side is back-facing (kept by front-face culling) and the
    // far side front-facing (culled). For a closed mesh that is a negative signed volume.
    for (const MeshCase& c : kMeshes) {
        const auto objects = readObjects(readFile(kTree / c.member));
        for (const char* name : c.names) {
            SCOPED_TRACE(std::string(c.member) + " " + name);
            auto it = objects.find(name);
            ASSERT_NE(it, objects.end());
            const FileObject& o = it->second;
            double volume = 0;
            Vec centre{0, 0, 0};
            for (const Vec& v : o.vertices) {
                centre.x += v.x / o.vertices.size();
                centre.y += v.y / o.vertices.size();
                centre.z += v.z / o.vertices.size();
            }
            for (size_t f = 0; f < o.faces.size(); f += 3) {
                Vec a = o.vertices[o.faces[f]], b = o.vertices[o.faces[f + 1]], d = o.vertices[o.faces[f + 2]];
                a = {a.x - centre.x, a.y - centre.y, a.z - centre.z};
                b = {b.x - centre.x, b.y - centre.y, b.z - centre.z};
                d = {d.x - centre.x, d.y - centre.y, d.z - centre.z};
                volume += (a.x * (b.y * d.z - b.z * d.y) - a.y * (b.x * d.z - b.z * d.x) + a.z * (b.x * d.y - b.y * d.x)) / 6;
            }
            EXPECT_LT(volume, 0.0);
        }
    }
}

TEST(AssetMeshes, TwistCylindersStandAlongTheCameraAxisAtItsHeight)
{
    // The twist camera circles the z axis in the plane z = -200 with z as up: the model
    // stands along z around that height.
    const auto objects = readObjects(readFile(kTree / "3ds/twist.3ds"));
    float zMin = 1e9f, zMax = -1e9f;
    for (const auto& [name, o] : objects)
        for (const Vec& v : o.vertices) {
            zMin = std::min(zMin, v.z);
            zMax = std::max(zMax, v.z);
        }
    ASSERT_LT(zMin, zMax);
    EXPECT_NEAR((zMin + zMax) / 2, -200.0f, 20.0f);
    EXPECT_GT(zMax - zMin, 200.0f);
}

// ---------------------------------------------------------------- music

TEST(AssetMusic, Mp3IsGaplessStereo172SecondsAndNeverClips)
{
    std::vector<uint8_t> mp3 = readFile(kAssets / "musik.mp3");
    ASSERT_GT(mp3.size(), 1000u);
    // The first frame is the encoder's tag frame (delay and padding for gapless decoding).
    const std::string head(mp3.begin(), mp3.begin() + std::min<size_t>(mp3.size(), 1000));
    EXPECT_EQ(mp3[0], 0xFF);
    EXPECT_TRUE(head.find("Info") != std::string::npos || head.find("Xing") != std::string::npos);
    EXPECT_NE(head.find("LAME"), std::string::npos);

    mpg123_init();
    int err = 0;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    ASSERT_NE(h, nullptr);
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_GAPLESS, 0.0);
    ASSERT_EQ(mpg123_open_feed(h), MPG123_OK);
    std::vector<int16_t> pcm;
    long rate = 0;
    int channels = 0, encoding = 0;
    std::vector<unsigned char> out(1 << 16);
    size_t done = 0;
    int r = mpg123_decode(h, mp3.data(), mp3.size(), out.data(), out.size(), &done);
    while (true) {
        if (r == MPG123_NEW_FORMAT)
            mpg123_getformat(h, &rate, &channels, &encoding);
        const int16_t* s = reinterpret_cast<const int16_t*>(out.data());
        pcm.insert(pcm.end(), s, s + done / 2);
        if (r == MPG123_ERR || r == MPG123_NEED_MORE)
            break;
        r = mpg123_decode(h, nullptr, 0, out.data(), out.size(), &done);
    }
    mpg123_delete(h);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(encoding, MPG123_ENC_SIGNED_16);
    // Exactly the rendered length: no encoder delay or padding is heard, so the loop joins.
    EXPECT_EQ(pcm.size(), size_t(172) * 44100 * 2);
    ASSERT_FALSE(pcm.empty());
    int peak = 0;
    for (int16_t v : pcm)
        peak = std::max(peak, std::abs(int(v)));
    EXPECT_LT(peak, 32700); // headroom left: nothing reaches full scale
    EXPECT_GT(peak, 16000); // and it is not near silence
    // The loop point: the last sample leads into the first as any neighbouring samples do.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LT(std::abs(int(pcm[pcm.size() - 2 + ch]) - int(pcm[ch])), 3000);
}

TEST(AssetMusic, ModuleIs172SecondsWithZCommandsAfterTheFlashesBegin)
{
    std::vector<uint8_t> xm = readFile(kAssets / "musik.xm");
    openmpt_module* mod = openmpt_module_create_from_memory2(xm.data(), xm.size(), nullptr, nullptr, nullptr, nullptr,
                                                             nullptr, nullptr, nullptr);
    ASSERT_NE(mod, nullptr);
    EXPECT_NEAR(openmpt_module_get_duration_seconds(mod), 172.0, 0.5);
    // Z commands (libopenmpt calls the command 31) with parameter 0: the jolts.
    std::vector<double> jolts;
    int rowsBefore = 0;
    for (int o = 0; o < openmpt_module_get_num_orders(mod); ++o) {
        const int p = openmpt_module_get_order_pattern(mod, o);
        const int rows = openmpt_module_get_pattern_num_rows(mod, p);
        for (int r = 0; r < rows; ++r)
            for (int ch = 0; ch < openmpt_module_get_num_channels(mod); ++ch)
                if (openmpt_module_get_pattern_row_channel_command(mod, p, r, ch, OPENMPT_MODULE_COMMAND_EFFECT) == 31) {
                    EXPECT_EQ(openmpt_module_get_pattern_row_channel_command(mod, p, r, ch, OPENMPT_MODULE_COMMAND_PARAMETER), 0);
                    jolts.push_back((rowsBefore + r) * 0.125);
                }
        rowsBefore += rows;
    }
    openmpt_module_destroy(mod);
    EXPECT_EQ(rowsBefore, 1376); // 172 s of rows of 1/8 s
    ASSERT_FALSE(jolts.empty());
    EXPECT_GE(jolts.front(), 18.0); // the scenes start jolting with the flashes
    // Jolts land on the scene starts that fall on downbeats while scenes play.
    for (double s : {23.0, 51.0})
        EXPECT_NE(std::find(jolts.begin(), jolts.end(), s), jolts.end()) << s;
}

// ---------------------------------------------------------------- archive

TEST(AssetArchive, EveryMemberComesBackOutOfTheArchiveAsGenerated)
{
    // The build packed the tree into build/run/megadata.rar; the show's own reader gets
    // every member back byte for byte, by the name the scenes use.
    const std::string archive = (fs::path(SHOW_RUN_DIR) / "megadata.rar").string();
    size_t members = 0;
    for (const auto& e : fs::recursive_directory_iterator(kTree)) {
        if (!e.is_regular_file())
            continue;
        const std::string name = fs::relative(e.path(), kTree).generic_string();
        SCOPED_TRACE(name);
        uint8_t* data = nullptr;
        uint32_t size = 0;
        ASSERT_EQ(extractArchiveMember(&data, &size, name.c_str(), archive.c_str(), ""), 1);
        const std::vector<uint8_t> expected = readFile(e.path());
        EXPECT_TRUE(std::vector<uint8_t>(data, data + size) == expected);
        std::free(data);
        ++members;
    }
    EXPECT_EQ(members, std::size(kJpegs) + 2 + std::size(kMeshes));
}

// ---------------------------------------------------------------- README

// The README shows docs/contact_sheet.png, a half-size copy of this build's sheet
// kept in the repository; after the pictures change it is remade with
// `cmake --build build --target docs_contact_sheet`.
TEST(AssetDocs, TheReadmesContactSheetIsThisBuildsAtHalfSize)
{
    std::vector<uint8_t> sheet, copy;
    int w = 0, h = 0, cw = 0, ch = 0;
    ASSERT_TRUE(readPng((kAssets / "contact_sheet.png").string(), sheet, w, h));
    ASSERT_TRUE(readPng(std::string(SHOW_DOCS_DIR) + "/contact_sheet.png", copy, cw, ch));
    ASSERT_EQ(cw, w / 2);
    ASSERT_EQ(ch, h / 2);
    EXPECT_TRUE(copy == assetgen::halfSizeRgb(sheet, w, h))
        << "docs/contact_sheet.png is stale: cmake --build build --target docs_contact_sheet";
}

// ---------------------------------------------------------------- determinism

TEST(Assetgen, ASecondRunMakesTheSameBytes)
{
    const test_support::TempFolder folder;
    const fs::path again = folder.path();
    const test_support::CommandResult made = test_support::runProgram({ASSETGEN_PATH, "make", again.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    auto listing = [](const fs::path& root) {
        std::vector<std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file() && e.path().filename() != "stamp")
                files.push_back(fs::relative(e.path(), root).string());
        std::sort(files.begin(), files.end());
        return files;
    };
    const auto first = listing(kAssets), second = listing(again);
    EXPECT_EQ(first, second);
    for (const std::string& f : first) {
        SCOPED_TRACE(f);
        EXPECT_TRUE(readFile(kAssets / f) == readFile(again / f));
    }
}

} // namespace

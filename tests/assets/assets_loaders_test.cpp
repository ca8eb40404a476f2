// The packed archive through the show's own tools: `megadata test` checks every member,
// every picture loads into a texture through the show's loaders (`inspect texture`) with
// the size and format the scenes expect, and every mesh object the scenes ask for comes
// out of the show's 3DS reader (`inspect mesh`).

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

const std::string kArchive = std::string(SHOW_RUN_DIR) + "/megadata.rar";

// Standard error joins the output, so a failure shows what the tool said.
test_support::CommandResult run(const std::vector<std::string>& argv)
{
    test_support::RunOptions options;
    options.mergeStderr = true;
    return test_support::runProgram(argv, options);
}

TEST(AssetArchiveTools, MegadataTestPassesOnTheShowArchive)
{
    test_support::CommandResult r = run({MEGADATA_PATH, "test", kArchive});
    EXPECT_EQ(r.status, 0) << r.out;
}

struct TextureCase {
    const char* member;
    const char* expected; // size and format as `inspect texture` prints them
};

const TextureCase kTextures[] = {
    {"data/loader.jpg", "512x512 RGB "},          {"data/spiral_back.jpg", "512x512 RGB "},
    {"data/credits.tga", "512x512 RGBA "},        {"data/start_flare.jpg", "256x256 RGB "},
    {"data/kasse_back.jpg", "512x512 RGB "},      {"data/torus_1.jpg", "256x256 RGB "},
    {"data/vortex_back.jpg", "512x512 RGB "},     {"data/hair.jpg", "256x256 RGB "},
    {"data/twist_back.jpg", "512x512 RGB "},      {"data/twist1.jpg", "256x256 RGB "},
    {"data/twist2.jpg", "256x256 RGB "},          {"data/twist3.jpg", "256x256 RGB "},
    {"data/beam_back.jpg", "512x512 RGB "},       {"data/fly.jpg", "512x512 RGB "},
    {"data/flare.jpg", "256x256 RGB "},           {"data/torus_2.jpg", "256x256 RGB "},
    {"data/onyx.jpg", "512x512 RGB "},            {"data/torus_texture_1.jpg", "256x256 RGB "},
    {"data/torus_texture_2.jpg", "256x256 RGB "}, {"data/sexkanter.tga", "512x512 RGBA "},
};

TEST(AssetArchiveTools, EveryPictureLoadsThroughTheShowsTextureLoader)
{
    for (const TextureCase& c : kTextures) {
        SCOPED_TRACE(c.member);
        test_support::CommandResult r = run({INSPECT_PATH, "texture", kArchive, c.member});
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out.rfind(c.expected, 0), 0u) << r.out;
    }
}

struct MeshCase {
    const char* member;
    std::vector<std::string> names;
    int maxFaces; // for the whole file
};

const MeshCase kMeshes[] = {
    {"3ds/kasse_kugle.3ds", {"Sphere01"}, 2000},
    {"3ds/beam2.3ds", {"Sphere01"}, 1000},
    {"3ds/blob.3ds", {"Blob01"}, 4000},
    {"3ds/torus.3ds", {"Torus01"}, 4000},
    // Drawn H/2 times a frame by the twist scene.
    {"3ds/twist.3ds", {"Cylinder01", "Cylinder02", "Cylinder03"}, 400},
    {"3ds/hair3.3ds", {"Cylinder05"}, 2000},
};

TEST(AssetArchiveTools, EveryMeshObjectTheScenesAskForComesOutOfTheShowsReader)
{
    for (const MeshCase& c : kMeshes) {
        SCOPED_TRACE(c.member);
        std::vector<std::string> command = {INSPECT_PATH, "mesh", kArchive, c.member};
        command.insert(command.end(), c.names.begin(), c.names.end());
        test_support::CommandResult r = run(command);
        EXPECT_EQ(r.status, 0) << r.out;
        std::istringstream lines(r.out);
        std::string line;
        int faces = 0;
        for (const std::string& name : c.names) {
            ASSERT_TRUE(std::getline(lines, line)) << r.out;
            std::istringstream words(line);
            std::string got, vWord, fWord;
            int v = 0, f = 0;
            words >> got >> vWord >> v >> fWord >> f;
            EXPECT_EQ(got, name) << line;
            EXPECT_EQ(vWord, "vertices") << line; // not "no mesh"
            EXPECT_GT(v, 0) << line;
            EXPECT_GT(f, 0) << line;
            faces += f;
        }
        EXPECT_LE(faces, c.maxFaces);
    }
}

} // namespace

// The packed archive through the show's own tools: every picture loads into a texture
// through the show's loaders (`inspect texture`), with the size and format the scenes expect.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

const std::string kArchive = std::string(SHOW_RUN_DIR) + "/megadata.rar";

struct CommandResult {
    int status = -1;
    std::string output;
};

CommandResult run(const std::string& command)
{
    CommandResult r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return r;
    std::array<char, 512> buf;
    while (fgets(buf.data(), int(buf.size()), p))
        r.output += buf.data();
    r.status = pclose(p);
    return r;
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
        CommandResult r = run(std::string("\"") + INSPECT_PATH + "\" texture \"" + kArchive + "\" " + c.member);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output.rfind(c.expected, 0), 0u) << r.output;
    }
}

} // namespace

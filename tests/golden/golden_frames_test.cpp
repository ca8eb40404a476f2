// The show's own frames, from the real generated data through the capturer,
// against the pictures under docs/frames (which the README shows): one frame of
// each scene, one in each overlap of two scenes, a white flash and the frame
// after it. A change to a scene, the data or the driver that moves pixels shows
// here; regenerate on purpose with SHOW_UPDATE_GOLDEN=1.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "effects/effect_list.h"
#include "tests/support/golden_image.h"
#include "tools/capture/show_capture.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct Golden {
    uint32_t t; // show time, ms (a frame time at 60 fps)
    const char* name;
};

// At 60 fps every multiple of 50 ms is a frame time. The first flash past
// 18000 ms falls on frame 1088 (18133 ms), the 8th past it, then on every 7th
// frame: frame 1214 (20233 ms) is one. The overlaps are caught inside both
// windows' drawing branches (at exactly start + 1000 or end - 1000 several
// scenes draw nothing), and off the flash frames.
const Golden kGoldens[] = {
    {8000, "08000_spiral"},
    {16500, "16500_spiral_fade_out"},
    {20100, "20100_box_sphere_hexagon"},
    {20233, "20233_flash"},
    {20250, "20250_after_flash"},
    {24000, "24000_box_sphere_hair_hexagon"},
    {28000, "28000_hair"},
    {30550, "30550_hair_twist"},
    {35000, "35000_twist"},
    {38500, "38500_twist_beam"},
    {42000, "42000_beam"},
    {44550, "44550_beam_blob"},
    {48100, "48100_blob"},
    {51550, "51550_blob_torus"},
    {56000, "56000_torus"},
};

TEST(GoldenFrames, TheShowsFramesMatchTheReferencePictures)
{
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(SHOW_RUN_DIR);
    std::map<uint32_t, const char*> wanted;
    uint32_t last = 0;
    for (const Golden& g : kGoldens) {
        wanted[g.t] = g.name;
        last = std::max(last, g.t);
    }

    CaptureSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.toMs = last + 1;
    ShowCapture capture;
    ASSERT_TRUE(capture.open(settings, createShowEffects)) << capture.error();
    size_t checked = 0;
    capture.run([&](const CapturedFrame& frame) {
        const auto it = wanted.find(frame.t);
        if (it != wanted.end()) {
            const std::string golden = std::string(GOLDEN_DIR) + "/" + it->second + ".png";
            EXPECT_TRUE(test_support::matchesGolden(capture.readFrame(), kWidth, kHeight, golden, GOLDEN_OUTPUT_DIR))
                << "frame " << frame.index << " at " << frame.t << " ms";
            ++checked;
        }
        return true;
    });
    capture.close();
    std::filesystem::current_path(before);
    EXPECT_EQ(checked, std::size(kGoldens)) << "a reference time is not a frame time at 60 fps";
}

} // namespace

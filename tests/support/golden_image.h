#pragma once
// Compares a rendered frame with a reference PNG kept in the repository.
// Rendering routes (a hidden window on an X server, the offscreen driver)
// differ by a pixel value or two, and edges may fall on a neighbouring pixel,
// so a channel may differ by `tolerance` and a few pixels (maxBadFraction of
// them) by more. On a mismatch the frame and a diff picture (black where equal,
// the difference amplified elsewhere, red past the tolerance) are written
// beside the test's output, named after the reference.
//
// SHOW_UPDATE_GOLDEN=1 in the environment writes the frame as the new reference.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct GoldenTolerance {
    int channel = 3;              // largest difference of one channel that still counts as equal
    double maxBadFraction = 0.002; // share of pixels allowed past it
};

// rgb: width x height pixels, 3 bytes each, rows top first. outputDir gets
// NAME.actual.png and NAME.diff.png when the frame does not match.
::testing::AssertionResult matchesGolden(const std::vector<uint8_t>& rgb, int width, int height,
                                         const std::string& goldenPath, const std::string& outputDir,
                                         GoldenTolerance tolerance = {});

} // namespace test_support

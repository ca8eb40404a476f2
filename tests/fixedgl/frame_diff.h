#pragma once
// Two frames of the same size, pixel by pixel: how far they are apart and
// whether that is within a tolerance; on a mismatch both frames and a
// difference picture are written as PNG files so a person can see where.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace glcompare {

struct FrameTolerance {
    int channel = 0;               // largest difference of one channel that still counts as equal
    double maxBadFraction = 0;     // share of pixels allowed past it
};

struct FrameDiff {
    int largest = 0;        // largest difference of any channel
    size_t pixels = 0;
    size_t pastChannel = 0; // pixels with a channel differing by more than the tolerance's channel
    std::vector<uint8_t> picture; // black where equal, the difference x 16 elsewhere, red past the tolerance
};

// rgb frames: width x height pixels, 3 bytes each, rows top first.
FrameDiff diffFrames(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual, int width, int height,
                     int channelTolerance);

// Passes when the frames agree within tolerance. Otherwise writes
// NAME.reference.png, NAME.layer.png and NAME.diff.png into outputDir and
// says where, with the figures. GLCOMPARE_KEEP_FRAMES=1 in the environment
// writes them for passing cases too.
::testing::AssertionResult framesAgree(const std::vector<uint8_t>& reference, const std::vector<uint8_t>& layer,
                                       int width, int height, FrameTolerance tolerance, const std::string& outputDir,
                                       const std::string& name);

} // namespace glcompare

/*
 * Compares two RGB frames of the same size. diffFrames takes each pixel's largest channel
 * difference, counts the pixels above the channel tolerance and builds a picture of the
 * differences. framesAgree checks the buffer sizes first, then passes when the share of such
 * pixels is within maxBadFraction. It writes the three pictures when the check fails or when
 * GLCOMPARE_KEEP_FRAMES is "1".
 */
#include "tests/fixedgl/frame_diff.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "tools/capture/png_file.h"

namespace glcompare {

FrameDiff diffFrames(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual, int width, int height,
                     int channelTolerance)
{
    FrameDiff diff;
    diff.pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Same layout as the inputs, three bytes per pixel, starting black.
    diff.picture.assign(diff.pixels * 3, 0);
    for (size_t p = 0; p < diff.pixels * 3; p += 3) {
        int largest = 0;
        for (size_t c = 0; c < 3; ++c) {
            const int d = std::abs(int(expected[p + c]) - int(actual[p + c]));
            largest = std::max(largest, d);
            // Scaled so small differences show: a difference of 10 becomes 160, and anything from
            // 16 up saturates at 255.
            diff.picture[p + c] = static_cast<uint8_t>(std::min(255, d * 16));
        }
        diff.largest = std::max(diff.largest, largest);
        // Strictly greater, so a pixel exactly at the tolerance counts as equal; a pixel past it
        // is painted pure red over its scaled value.
        if (largest > channelTolerance) {
            ++diff.pastChannel;
            diff.picture[p] = 255;
            diff.picture[p + 1] = diff.picture[p + 2] = 0;
        }
    }
    return diff;
}

::testing::AssertionResult framesAgree(const std::vector<uint8_t>& reference, const std::vector<uint8_t>& layer,
                                       int width, int height, FrameTolerance tolerance, const std::string& outputDir,
                                       const std::string& name)
{
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    // diffFrames indexes without bounds checks, so mismatched buffers must be rejected before
    // calling it.
    if (reference.size() != bytes || layer.size() != bytes)
        return ::testing::AssertionFailure() << "frames of " << reference.size() << " and " << layer.size()
                                             << " bytes, expected " << bytes;
    const FrameDiff diff = diffFrames(reference, layer, width, height, tolerance.channel);
    // Example: 50 of 10000 pixels past the tolerance gives 0.005, which passes only if
    // maxBadFraction is at least 0.005.
    const double share = static_cast<double>(diff.pastChannel) / static_cast<double>(diff.pixels);
    const bool agree = share <= tolerance.maxBadFraction;
    const char* keep = std::getenv("GLCOMPARE_KEEP_FRAMES");
    const bool keepFrames = keep && std::string(keep) == "1";

    const std::string stem = outputDir + "/" + name;
    bool written = false;
    if (!agree || keepFrames) {
        std::filesystem::create_directories(outputDir);
        // The && stops at the first failed write, leaving written false so the message names the
        // directory instead.
        written = writePng(stem + ".reference.png", reference.data(), width, height) &&
                  writePng(stem + ".layer.png", layer.data(), width, height) &&
                  writePng(stem + ".diff.png", diff.picture.data(), width, height);
    }
    if (agree)
        return ::testing::AssertionSuccess() << "largest channel difference " << diff.largest << ", "
                                             << diff.pastChannel << " pixels past " << tolerance.channel;
    return ::testing::AssertionFailure()
           << diff.pastChannel << " of " << diff.pixels << " pixels (" << share * 100 << "%, allowed "
           << tolerance.maxBadFraction * 100 << "%) differ by more than " << tolerance.channel
           << " in a channel; largest difference " << diff.largest << "; "
           << (written ? "see " + stem + ".{reference,layer,diff}.png" : "could not write the pictures to " + outputDir);
}

} // namespace glcompare

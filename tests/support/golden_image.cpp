/*
 * Compares an RGB frame with a reference PNG, or writes the frame as the new reference when the
 * environment asks for it. Each pixel counts as bad when its largest channel difference passes
 * tolerance.channel, and the frame passes while the bad pixels stay within maxBadFraction of all
 * pixels. The figures of every comparison are printed. Only on a failure are the frame and a diff
 * picture written into outputDir, named after the reference's stem.
 */
#include "tests/support/golden_image.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tools/capture/png_file.h"

namespace test_support {

::testing::AssertionResult matchesGolden(const std::vector<uint8_t>& rgb, int width, int height,
                                         const std::string& goldenPath, const std::string& outputDir,
                                         GoldenTolerance tolerance)
{
    // Only the exact value "1" writes; any other value, or none, compares as usual.
    if (const char* update = std::getenv("SHOW_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        if (!writePng(goldenPath, rgb.data(), width, height))
            return ::testing::AssertionFailure() << "cannot write the reference " << goldenPath;
        return ::testing::AssertionSuccess() << "wrote the reference " << goldenPath;
    }
    std::vector<uint8_t> golden;
    int gw = 0, gh = 0;
    if (!readPng(goldenPath, golden, gw, gh))
        return ::testing::AssertionFailure() << "cannot read the reference " << goldenPath
                                             << " (SHOW_UPDATE_GOLDEN=1 writes it)";
    // The loop below indexes the reference with the frame's offsets, so the sizes must agree
    // first.
    if (gw != width || gh != height)
        return ::testing::AssertionFailure() << "frame is " << width << "x" << height << ", reference " << gw << "x" << gh;

    std::vector<uint8_t> diff(rgb.size());
    size_t bad = 0;
    int worst = 0;
    for (size_t p = 0; p < rgb.size(); p += 3) {
        int largest = 0;
        for (int c = 0; c < 3; ++c) {
            const int d = std::abs(int(rgb[p + c]) - int(golden[p + c]));
            largest = std::max(largest, d);
            // Differences are amplified 16 times and capped: a difference of 3 shows as 48, and 16
            // or more shows as 255.
            diff[p + c] = static_cast<uint8_t>(std::min(255, d * 16));
        }
        worst = std::max(worst, largest);
        // A pixel past the tolerance is painted pure red over its amplified values.
        if (largest > tolerance.channel) {
            ++bad;
            diff[p] = 255;
            diff[p + 1] = diff[p + 2] = 0;
        }
    }
    const size_t pixels = rgb.size() / 3;
    const std::string stem = std::filesystem::path(goldenPath).stem().string();
    // The figures of every comparison, for the record of how close a rendering path comes.
    std::printf("%s: largest channel difference %d, %zu of %zu pixels past %d\n", stem.c_str(), worst, bad, pixels,
                tolerance.channel);
    // Worked numbers: 640 x 480 is 307200 pixels, and 0.002 of that is 614.4, so up to 614 bad
    // pixels pass. The comparison is done in double so the fraction is not truncated.
    if (static_cast<double>(bad) <= tolerance.maxBadFraction * static_cast<double>(pixels))
        return ::testing::AssertionSuccess();

    std::filesystem::create_directories(outputDir);
    const std::string actual = outputDir + "/" + stem + ".actual.png";
    const std::string diffPath = outputDir + "/" + stem + ".diff.png";
    writePng(actual, rgb.data(), width, height);
    writePng(diffPath, diff.data(), width, height);
    return ::testing::AssertionFailure() << bad << " of " << pixels << " pixels differ by more than "
                                         << tolerance.channel << " (largest difference " << worst << ") from "
                                         << goldenPath << "; see " << actual << " and " << diffPath;
}

} // namespace test_support

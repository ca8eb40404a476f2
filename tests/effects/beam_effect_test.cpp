// The beam scene on real Mesa with stand-in data: the fogged grid with the
// background added over it, the fades, and the two exact bounds at which no
// step runs.

#include <algorithm>
#include <vector>

#include "effects/beam_effect.h"
#include "tests/effects/effect_test_support.h"

using namespace effecttest;

namespace {

constexpr uint32_t kStart = 38000;
constexpr uint32_t kEnd = 46000;
constexpr int kWidth = 64;
constexpr int kHeight = 48;

constexpr Rgb kBackground{40, 40, 40};

class Beam : public EffectTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openContext(kWidth, kHeight));
        // White spheres, so only the black fog darkens them.
        ASSERT_NO_FATAL_FAILURE(useArchive({jpegMember("data/beam_back.jpg", kBackground),
                                            jpegMember("data/twist1.jpg", {255, 255, 255}),
                                            threeDsMember("3ds/beam2.3ds", {boxObject("Sphere01", 0.5f)})}));
        ASSERT_TRUE(effect.load(kWidth, kHeight, kStart, kEnd));
    }

    int pixelsNear(const Bytes& frame, Rgb color) const
    {
        return countPixels(frame, [&](Rgb c) { return near(c, color, 3); });
    }

    BeamEffect effect;
};

TEST_F(Beam, FadesAddOrClearAndExactBoundsLeaveTheFrameAsItWas)
{
    struct Case {
        uint32_t t;
        Rgb expected; // the whole frame, drawn over a frame of 102s
    };
    const Case cases[] = {
        {kStart + 500, {102 + 20, 102 + 20, 102 + 20}}, // fade-in adds, 0.001 a ms
        {kStart + 1000, {102, 102, 102}},               // no step runs
        {kEnd - 1000, {102, 102, 102}},                 // no step runs
        {kEnd - 500, {20, 20, 20}},                     // fade-out clears first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        fillFrame(0.4f, 0.4f, 0.4f);
        effect.render(c.t, 16, false);
        EXPECT_EQ(pixelsNear(readFrame(), c.expected), kWidth * kHeight) << pixel(kWidth / 2, kHeight / 2);
    }
}

TEST_F(Beam, MainDrawsTheGridThroughBlackFogThenAddsTheBackground)
{
    for (uint32_t t : {kStart + 1001, kStart + 4000, kEnd - 1001}) {
        SCOPED_TRACE(t);
        fillFrame(1, 1, 1);
        effect.render(t, 16, false);
        const Bytes frame = readFrame();
        int darkest = 255;
        std::vector<int> grid; // red of the pixels brighter than the background
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Rgb c = pixelAt(frame, x, y);
                darkest = std::min(darkest, c.r);
                if (c.r > kBackground.r + 10)
                    grid.push_back(c.r);
            }
        // Cleared, and the background added everywhere: nothing below it.
        EXPECT_GE(darkest, kBackground.r - 3);
        EXPECT_GT(pixelsNear(frame, kBackground), 0);
        // White bars 2 to 15 units away, fogged towards black: without the fog
        // every grid pixel would be white plus the background, 255.
        ASSERT_GT(grid.size(), size_t(kWidth * kHeight / 20));
        std::sort(grid.begin(), grid.end());
        EXPECT_LT(grid[grid.size() / 2], 230);
    }
}

} // namespace

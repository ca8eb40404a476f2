// The twist scene on real Mesa with stand-in data: one model draw per
// two-row band under the scissor, each band with its own camera; the band
// count fixed by the first height; the flash's radius; the fade-in; and a
// window lower than 8 rows.

#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/twist_effect.h"
#include "tests/effects/effect_test_support.h"

using namespace effecttest;

namespace {

constexpr uint32_t kStart = 30000;
constexpr uint32_t kEnd = 39000;

constexpr Rgb kBackground{40, 40, 120};
constexpr Rgb kCylinder01{220, 40, 40};

class Twist : public EffectTest {
protected:
    void SetUp() override
    {
        TwistEffect::cameraRadius = 400;
        TwistEffect::bandCount = 0;
        TwistEffect::bandDivisor = 0;
        TwistEffect::bandsSet = false;
    }

    // "Cylinder01" is a box far larger than the camera's circle: from inside,
    // with front faces culled, its inner walls fill every view. The other two
    // are small boxes at the origin, out of sight.
    void loadInto(int width, int height, TwistEffect& effect, uint32_t start = kStart, uint32_t end = kEnd)
    {
        ASSERT_NO_FATAL_FAILURE(openContext(width, height));
        ASSERT_NO_FATAL_FAILURE(useArchive(
            {jpegMember("data/twist_back.jpg", kBackground), jpegMember("data/twist1.jpg", kCylinder01),
             jpegMember("data/twist2.jpg", {40, 220, 40}), jpegMember("data/twist3.jpg", {40, 40, 220}),
             threeDsMember("3ds/twist.3ds", {boxObject("Cylinder01", 1000), boxObject("Cylinder02", 1),
                                             boxObject("Cylinder03", 1)})}));
        ASSERT_TRUE(effect.load(width, height, start, end));
    }

    // Replaces the model's list with one point on the circle's plane, 60
    // units off the axis: feedback then gives one point per band, where that
    // band's camera sees it.
    void drawAPointPerBand(TwistEffect& effect)
    {
        effect.displayList = glGenLists(1);
        glNewList(effect.displayList, GL_COMPILE);
        glBegin(GL_POINTS);
        glVertex3f(60, 0, -200);
        glEnd();
        glEndList();
    }

    std::vector<FeedbackVertex> bandPoints(TwistEffect& effect, uint32_t t)
    {
        std::vector<FeedbackVertex> points;
        for (const Primitive& p : feedback([&] { effect.render(t, 16, false); }))
            if (p.token == GL_POINT_TOKEN)
                points.push_back(p.vertices[0]);
        return points;
    }

    int pixelsOf(Rgb color) { return countPixels(readFrame(), [&](Rgb c) { return near(c, color, 4); }); }
};

TEST_F(Twist, BandsOfTwoRowsTileTheFrameTopToBottomEachWithTheModel)
{
    TwistEffect effect;
    ASSERT_NO_FATAL_FAILURE(loadInto(64, 48, effect));
    effect.render(kStart + 2000, 16, false);
    EXPECT_EQ(TwistEffect::bandCount, 24);
    EXPECT_EQ(TwistEffect::bandDivisor, 24);
    EXPECT_EQ(pixelsOf(kCylinder01), 64 * 48) << pixel(0, 47);
    // The last band is the bottom one; the scissor test is off again.
    EXPECT_EQ(floats4(GL_SCISSOR_BOX), (std::array<float, 4>{0, 0, 64, 2}));
    EXPECT_FALSE(isEnabled(GL_SCISSOR_TEST));
}

TEST_F(Twist, OneModelDrawPerBandAndAllBandsShareOneCameraWhenSinPIsZero)
{
    TwistEffect effect;
    // A window from 0, so the phase can come near pi (t = 1500 pi ms).
    ASSERT_NO_FATAL_FAILURE(loadInto(64, 48, effect, 0, 100000));
    drawAPointPerBand(effect);

    const auto untwisted = bandPoints(effect, 4712); // sin(p) about 0.0003
    ASSERT_EQ(untwisted.size(), 24u);
    for (const FeedbackVertex& v : untwisted) {
        EXPECT_NEAR(v.x, untwisted[0].x, 0.05);
        EXPECT_NEAR(v.y, untwisted[0].y, 0.05);
    }

    const auto twisted = bandPoints(effect, 2356); // sin(p) about 1: about 4 radians top to bottom
    ASSERT_EQ(twisted.size(), 24u);
    float low = twisted[0].x, high = twisted[0].x;
    for (const FeedbackVertex& v : twisted) {
        low = std::min(low, v.x);
        high = std::max(high, v.x);
    }
    EXPECT_GT(high - low, 10);
}

TEST_F(Twist, BandCountComesFromTheFirstHeightOnly)
{
    TwistEffect first;
    ASSERT_NO_FATAL_FAILURE(loadInto(64, 48, first));
    first.render(kStart + 2000, 16, false);

    TwistEffect second; // loaded for a lower window in the same context
    ASSERT_TRUE(second.load(64, 32, kStart, kEnd));
    drawAPointPerBand(second);
    EXPECT_EQ(bandPoints(second, kStart + 2000).size(), 24u);
    EXPECT_EQ(TwistEffect::bandCount, 24);
    EXPECT_EQ(TwistEffect::bandDivisor, 24);
}

TEST_F(Twist, FlashSetsTheRadiusTo310InTheMainPhaseAndItEasesBackBy10)
{
    TwistEffect effect;
    ASSERT_NO_FATAL_FAILURE(loadInto(16, 16, effect));
    struct Step {
        uint32_t t;
        bool flash;
        float radius; // cameraRadius after the frame
    };
    std::vector<Step> steps = {{kStart + 500, true, 400}, {kStart + 2000, true, 310}};
    for (int frame = 1; frame <= 9; ++frame)
        steps.push_back({kStart + 2000 + 16 * uint32_t(frame), false, 310.0f + 10 * frame});
    steps.push_back({kStart + 3000, false, 400});
    steps.push_back({kEnd - 1, true, 310}); // no fade-out: the last second is the main phase
    for (const Step& s : steps) {
        SCOPED_TRACE(s.t);
        effect.render(s.t, 16, s.flash);
        EXPECT_EQ(TwistEffect::cameraRadius, s.radius);
    }
}

TEST_F(Twist, FadeInAddsOverTheFrameAndExactlyStartPlus1000DrawsNothing)
{
    TwistEffect effect;
    ASSERT_NO_FATAL_FAILURE(loadInto(16, 16, effect));
    struct Case {
        uint32_t t;
        Rgb expected; // over a frame of 51s
    };
    const Case cases[] = {
        {kStart + 500, {51 + 20, 51 + 20, 51 + 60}}, // 0.001 a ms
        {kStart + 1000, {51, 51, 51}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        fillFrame(0.2f, 0.2f, 0.2f);
        effect.render(c.t, 16, false);
        EXPECT_EQ(pixelsOf(c.expected), 16 * 16) << pixel(8, 8);
    }
    EXPECT_FALSE(TwistEffect::bandsSet);
}

TEST_F(Twist, WindowLowerThan8RowsStillDrawsItsBands)
{
    TwistEffect effect;
    ASSERT_NO_FATAL_FAILURE(loadInto(16, 4, effect));
    effect.render(kStart + 2000, 16, false);
    EXPECT_EQ(TwistEffect::bandCount, 2);
    EXPECT_TRUE(std::isfinite(effect.camera->eye.x) && std::isfinite(effect.camera->eye.y));
    EXPECT_EQ(pixelsOf(kCylinder01), 16 * 4) << pixel(8, 0);
}

} // namespace

// The hair vortex scene on real Mesa with stand-in data: its three branches
// and their bounds, the camera's pull-in by the flash, and the deformation
// that runs one frame behind the phase.

#include <vector>

#include "effects/hair_vortex_effect.h"
#include "tests/effects/effect_test_support.h"

using namespace effecttest;

namespace {

constexpr uint32_t kStart = 23000;
constexpr uint32_t kEnd = 32000;
constexpr int kSize = 64;

constexpr Rgb kBackground{100, 60, 20};
constexpr Rgb kHair{200, 200, 0};
constexpr Rgb kFlare{255, 128, 255};
// The two-unit pass multiplies the hair texture by the glow.
constexpr Rgb kHairTimesFlare{200, 100, 0};

class HairVortex : public EffectTest {
protected:
    void SetUp() override
    {
        HairVortexEffect::cameraDepth = -200;
        ASSERT_NO_FATAL_FAILURE(openContext(kSize, kSize));
        // A cube of side 20: all corners are as far from the origin, so the
        // deformation turns and enlarges it as a whole (to side 160), and it
        // still holds the origin, which the camera looks at.
        ASSERT_NO_FATAL_FAILURE(useArchive({jpegMember("data/vortex_back.jpg", kBackground),
                                            jpegMember("data/hair.jpg", kHair),
                                            jpegMember("data/start_flare.jpg", kFlare),
                                            threeDsMember("3ds/hair3.3ds", {boxObject("Cylinder05", 10)})}));
        ASSERT_TRUE(effect.load(kSize, kSize, kStart, kEnd));
    }

    bool wholeFrameIs(Rgb color)
    {
        return countPixels(readFrame(), [&](Rgb c) { return near(c, color, 4); }) == kSize * kSize;
    }

    HairVortexEffect effect;
};

TEST_F(HairVortex, FadeInAddsTheBackgroundUpToAndIncludingStartPlus1000AndIgnoresTheFlash)
{
    struct Case {
        uint32_t t;
        Rgb expected; // over a frame of 51s
    };
    const Case cases[] = {
        {kStart + 500, {51 + 50, 51 + 30, 51 + 10}}, // 0.001 a ms
        {kStart + 1000, {51 + 100, 51 + 60, 51 + 20}},
    };
    HairVortexEffect::cameraDepth = -150;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        fillFrame(0.2f, 0.2f, 0.2f);
        effect.render(c.t, 16, true);
        EXPECT_TRUE(wholeFrameIs(c.expected)) << pixel(0, 0);
        EXPECT_EQ(HairVortexEffect::cameraDepth, -150);
    }
}

TEST_F(HairVortex, FadeOutRunsFromExactlyEndMinus1000AndDrawsNoHair)
{
    fillFrame(1, 1, 1);
    effect.render(kEnd - 1001, 16, false);
    EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), kHairTimesFlare, 4)) << pixel(kSize / 2, kSize / 2);
    EXPECT_TRUE(near(pixel(0, 0), kBackground, 3)) << pixel(0, 0);

    struct Case {
        uint32_t t;
        Rgb expected; // over a cleared frame, at 0.002 a ms
    };
    const Case cases[] = {
        {kEnd - 1000, kBackground}, // alpha 2, clamped
        {kEnd - 250, {50, 30, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        fillFrame(1, 1, 1);
        effect.render(c.t, 16, false);
        EXPECT_TRUE(wholeFrameIs(c.expected)) << pixel(kSize / 2, kSize / 2);
    }
}

TEST_F(HairVortex, FlashPullsTheEyeToMinus10AlsoInTheFadeOutAndItBacksOffBy10AFrame)
{
    struct Step {
        uint32_t t;
        bool flash;
        float depth; // cameraDepth after the frame
    };
    std::vector<Step> steps = {
        {kStart + 900, true, -200}, // fade-in: returns first
        {kStart + 2000, true, -10},
        {kStart + 2016, false, -20},
    };
    for (int frame = 0; frame < 17; ++frame)
        steps.push_back({kStart + 2032 + 16 * uint32_t(frame), false, -30.0f - 10 * frame});
    steps.push_back({kStart + 3000, false, -200}); // stays at the rest depth
    steps.push_back({kEnd - 1000, true, -10});     // fade-out: no mesh, but the eye moves
    steps.push_back({kEnd - 900, false, -20});
    for (const Step& s : steps) {
        SCOPED_TRACE(s.t);
        effect.render(s.t, 16, s.flash);
        EXPECT_EQ(HairVortexEffect::cameraDepth, s.depth);
    }
    // The main branch looks from the depth of its frame.
    effect.render(kStart + 4000, 16, true);
    EXPECT_EQ(effect.camera->eye.z, -10);
}

TEST_F(HairVortex, EachFrameDeformsWithThePhaseTheFrameBeforeSet)
{
    DeformMesh reference(*effect.model->find("Cylinder05"));

    effect.render(kStart + 2000, 16, false);
    reference.deform(); // the initial phase (0, 0, 0)
    for (uint32_t i = 0; i < reference.vertexCount; ++i) {
        EXPECT_EQ(effect.hair->vertices[i].x, reference.vertices[i].x) << i;
        EXPECT_EQ(effect.hair->vertices[i].y, reference.vertices[i].y) << i;
        EXPECT_EQ(effect.hair->vertices[i].z, reference.vertices[i].z) << i;
    }
    const Vector3 firstPhase = effect.hair->phase;
    EXPECT_NE(firstPhase.x, 0);

    effect.render(kStart + 3000, 16, false);
    EXPECT_NE(effect.hair->phase.x, firstPhase.x);
    reference.setPhase(firstPhase);
    reference.deform();
    for (uint32_t i = 0; i < reference.vertexCount; ++i) {
        EXPECT_EQ(effect.hair->vertices[i].x, reference.vertices[i].x) << i;
        EXPECT_EQ(effect.hair->vertices[i].y, reference.vertices[i].y) << i;
        EXPECT_EQ(effect.hair->vertices[i].z, reference.vertices[i].z) << i;
    }
}

} // namespace

// The torus scene on real Mesa with stand-in data: the stream's steps and
// its wrap, the wobble rebuilt from the loaded mesh, and the background's
// three tests with the tori drawn in every frame.

#include <vector>

#include "effects/torus_effect.h"
#include "tests/effects/effect_test_support.h"

using namespace effecttest;

namespace {

constexpr uint32_t kStart = 51000;
constexpr uint32_t kEnd = 61000;
constexpr int kSize = 64;

constexpr Rgb kBackground{0, 120, 0};

// Torus A (even slots) is blue, B (odd slots) red, both under a white glow
// and a little white fog.
bool isTorusA(Rgb c) { return c.b > 150 && c.r < 80 && c.g < 80; }

class Torus : public EffectTest {
protected:
    void load(uint32_t start = kStart, uint32_t end = kEnd)
    {
        ASSERT_NO_FATAL_FAILURE(openContext(kSize, kSize));
        ASSERT_NO_FATAL_FAILURE(useArchive({jpegMember("data/onyx.jpg", kBackground),
                                            jpegMember("data/torus_texture_1.jpg", {0, 0, 200}),
                                            jpegMember("data/torus_texture_2.jpg", {200, 0, 0}),
                                            jpegMember("data/flare.jpg", {255, 255, 255}),
                                            threeDsMember("3ds/torus.3ds", {boxObject("Torus01", 40)})}));
        ASSERT_TRUE(effect.load(kSize, kSize, start, end));
    }

    std::vector<Vector3> copy(const Mesh& mesh) const
    {
        return std::vector<Vector3>(mesh.vertices.begin(), mesh.vertices.begin() + mesh.vertexCount);
    }

    static bool same(const std::vector<Vector3>& a, const std::vector<Vector3>& b)
    {
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z)
                return false;
        return a.size() == b.size();
    }

    TorusEffect effect;
};

TEST_F(Torus, SlotsStepByThreeQuartersOfDtAndWrapOnlyOnceAboveZero)
{
    ASSERT_NO_FATAL_FAILURE(load());
    for (int j = 0; j < TorusEffect::kSlots; ++j)
        EXPECT_EQ(effect.torusDepths[j], -2000.0f - 400 * j);

    // Slot 8 is the last that torusA draws in a frame, so the mesh keeps its position.
    effect.torusDepths[8] = -12;
    effect.render(kStart + 2000, 16, false);
    EXPECT_EQ(effect.torusDepths[8], 0); // exactly 0: not sent back
    EXPECT_EQ(effect.torusA->position.z, 0);
    EXPECT_EQ(effect.torusDepths[1], -2400 + 12);
    effect.render(kStart + 2016, 16, false);
    EXPECT_EQ(effect.torusDepths[8], 12 - 4000); // sent back, but drawn at 12 in this frame
    EXPECT_EQ(effect.torusA->position.z, 12);
    EXPECT_EQ(effect.torusA->position.x, -4);
    EXPECT_EQ(effect.torusDepths[1], -2400 + 24);
}

TEST_F(Torus, StreamStandsStillUpToShowTime1000)
{
    ASSERT_NO_FATAL_FAILURE(load(0, 10000));
    effect.render(1000, 16, false);
    EXPECT_EQ(effect.torusDepths[0], -2000);
    effect.render(1001, 16, false);
    EXPECT_EQ(effect.torusDepths[0], -2000 + 12);
}

TEST_F(Torus, WithDtZeroTheStreamStandsStillWhileTheWobbleGoesOnFromTheLoadedShape)
{
    ASSERT_NO_FATAL_FAILURE(load());
    const std::vector<Vector3> source = copy(*effect.torusSource);
    const auto depths = effect.torusDepths;

    effect.render(kStart + 3000, 0, false);
    const std::vector<Vector3> a = copy(*effect.torusA);
    const std::vector<Vector3> b = copy(*effect.torusB);
    EXPECT_FALSE(same(a, b)); // each copy has its own waves
    effect.render(kStart + 3500, 0, false);
    EXPECT_FALSE(same(copy(*effect.torusA), a));
    const float spin = effect.torusA->rotation.z;
    effect.render(kStart + 3000, 0, false);
    EXPECT_NE(effect.torusA->rotation.z, spin);

    EXPECT_TRUE(same(copy(*effect.torusA), a));
    EXPECT_TRUE(same(copy(*effect.torusB), b));
    EXPECT_TRUE(same(copy(*effect.torusSource), source));
    EXPECT_EQ(effect.torusDepths, depths);
}

TEST_F(Torus, ToriAreDrawnInEveryFrameWhateverTheBackgroundDoes)
{
    ASSERT_NO_FATAL_FAILURE(load());
    // One torus in sight, 150 units out on the stream's slanted line (which
    // runs through the eye, so it shows at the same spot at any depth); the
    // others beyond the far plane.
    effect.torusDepths.fill(-3000);
    effect.torusDepths[0] = -150;
    const int torusX = int(kSize * (1 + (1 / 3.0) / 0.41421356) / 2); // x / -z = 1/3, fov 45

    struct Case {
        uint32_t t;
        Rgb corner; // drawn over a frame of 255s
    };
    const Case cases[] = {
        {kStart + 500, kBackground},  // cleared, alpha 1
        {kStart + 1000, kBackground}, // the fade-in's bound is inclusive
        {kStart + 4000, kBackground},
        {kEnd - 1000, {255, 255, 255}}, // none of the three tests holds
        {kEnd - 250, {0, 60, 0}},       // cleared, alpha 0.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        fillFrame(1, 1, 1);
        effect.render(c.t, 0, false);
        EXPECT_TRUE(near(pixel(0, 0), c.corner)) << pixel(0, 0);
        EXPECT_TRUE(isTorusA(pixel(torusX, kSize / 2))) << pixel(torusX, kSize / 2);
    }
}

} // namespace

// The show's table of effects, and the effects together in the driver's
// frame: each class travels with its own window, and a later effect draws
// with the GL state the earlier ones left in the same frame.

#include <GL/gl.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "effects/beam_effect.h"
#include "effects/blob_fly_effect.h"
#include "effects/box_sphere_effect.h"
#include "effects/effect_list.h"
#include "effects/hair_vortex_effect.h"
#include "effects/hexagon_effect.h"
#include "effects/spiral_effect.h"
#include "effects/torus_effect.h"
#include "effects/twist_effect.h"
#include "tests/effects/effect_test_support.h"

using namespace effecttest;

namespace {

struct Expected {
    const char* name;
    const std::type_info& type;
    EffectWindow window;
};

// In creation order, each with its window of the timeline; the hexagon, an
// overlay, comes last so it draws over the scenes of its frames.
const Expected kExpected[] = {
    {"SpiralEffect", typeid(SpiralEffect), {0, 17000}},
    {"BoxSphereEffect", typeid(BoxSphereEffect), {17000, 25000}},
    {"HairVortexEffect", typeid(HairVortexEffect), {23000, 32000}},
    {"TwistEffect", typeid(TwistEffect), {30000, 39000}},
    {"BeamEffect", typeid(BeamEffect), {38000, 46000}},
    {"BlobFlyEffect", typeid(BlobFlyEffect), {44000, 53000}},
    {"TorusEffect", typeid(TorusEffect), {51000, 61000}},
    {"HexagonEffect", typeid(HexagonEffect), {17000, 27000}},
};

TEST(EffectTable, RowsNameTheClassesInCreationOrderWithTheirOwnWindows)
{
    const auto rows = showEffectRows();
    ASSERT_EQ(rows.size(), std::size(kExpected));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(std::string(rows[i].name), kExpected[i].name) << i;
        EXPECT_EQ(rows[i].window.startMs, kExpected[i].window.startMs) << kExpected[i].name;
        EXPECT_EQ(rows[i].window.endMs, kExpected[i].window.endMs) << kExpected[i].name;
        // The driver's effectWindows are the same windows in the same order.
        EXPECT_EQ(effectWindows[i].startMs, kExpected[i].window.startMs) << kExpected[i].name;
        EXPECT_EQ(effectWindows[i].endMs, kExpected[i].window.endMs) << kExpected[i].name;
    }
    EXPECT_EQ(effectWindows.size(), rows.size());
}

TEST(EffectTable, CreateShowEffectsGivesTheClassesInTableOrderEachWithItsWindow)
{
    // Creating sets up the objects only: no GL context is needed.
    EffectList effects = createShowEffects();
    ASSERT_EQ(effects.size(), std::size(kExpected));
    for (size_t i = 0; i < effects.size(); ++i) {
        ASSERT_NE(effects[i].effect, nullptr) << i;
        EXPECT_EQ(typeid(*effects[i].effect), kExpected[i].type) << kExpected[i].name;
        EXPECT_EQ(effects[i].window.startMs, kExpected[i].window.startMs) << kExpected[i].name;
        EXPECT_EQ(effects[i].window.endMs, kExpected[i].window.endMs) << kExpected[i].name;
    }
    // Each call creates new objects.
    EffectList again = createShowEffects();
    EXPECT_NE(again[0].effect, effects[0].effect);
    destroyEffects(effects);
    destroyEffects(again);
    EXPECT_TRUE(effects.empty());
}

constexpr int kWidth = 64;
constexpr int kHeight = 48;

class ShowFrames : public EffectTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openContext(kWidth, kHeight));
        // The meshes every scene asks for (pictures may be missing: they load
        // empty); the three scenes of these frames get their pictures. The
        // hexagon picture shows its left half (alpha 0) and cuts its right half
        // (alpha 255).
        ASSERT_NO_FATAL_FAILURE(useArchive({
            threeDsMember("3ds/hair3.3ds", {boxObject("Cylinder05")}),
            threeDsMember("3ds/twist.3ds", {boxObject("Cylinder01"), boxObject("Cylinder02"), boxObject("Cylinder03")}),
            threeDsMember("3ds/beam2.3ds", {boxObject("Sphere01")}),
            threeDsMember("3ds/blob.3ds", {boxObject("Blob01")}),
            threeDsMember("3ds/torus.3ds", {boxObject("Torus01")}),
            jpegMember("data/spiral_back.jpg", {0, 0, 90}),
            tgaMember("data/credits.tga", {255, 255, 255, 255}),
            jpegMember("data/start_flare.jpg", {0, 0, 90}),
            threeDsMember("3ds/kasse_kugle.3ds", {cardObject("Sphere01", 5)}),
            jpegMember("data/kasse_back.jpg", {0, 0, 120}),
            jpegMember("data/torus_1.jpg", {0, 40, 0}),
            tgaMember("data/sexkanter.tga", 16,
                      [](int x, int) { return x < 8 ? Rgba{255, 0, 0, 0} : Rgba{0, 255, 0, 255}; }),
        }));
        effects = createShowEffects();
        ASSERT_EQ(loadEffects(effects, nullptr, kWidth, kHeight, [] {}), -1) << "every effect loads";
        BoxSphereEffect::cameraDepth = -50.0f;
        BoxSphereEffect::firstCopy = 14;
        driverState().reset();
    }
    void TearDown() override
    {
        EffectTest::TearDown();
        destroyEffects(effects); // after the context, as the driver does
    }

    HexagonEffect& hexagon() { return *static_cast<HexagonEffect*>(effects.back().effect.get()); }

    EffectList effects;
};

// In a box-sphere fade-in frame the overlay leaves the colour (1, 1, 1, a);
// the hexagon tiles drawn after it in the same frame get their alpha scaled
// by a, so with a < 0.5 the opaque half of the picture passes the alpha test
// too. In a main frame the box-sphere leaves white, and only the transparent
// half shows.
TEST_F(ShowFrames, HexagonDrawsWithTheStateTheBoxSphereLeftInTheSameFrame)
{
    struct Case {
        uint32_t t;
        bool opaqueHalfShows;
    };
    const Case cases[] = {
        {17200, true},  // fade-in, alpha 0.4
        {17400, false}, // fade-in, alpha 0.8
        {18500, false}, // main
    };
    for (const Case& c : cases) {
        hexagon().tilePositionA.x = 0; // over the whole width
        hexagon().tilePositionB.x = 4;
        fillFrame(0, 0, 0); // the box-sphere's fade-in does not clear
        renderShowFrame(effects, c.t, 0);
        const Bytes frame = readFrame();
        const Rgb left = pixelAt(frame, 8, kHeight - 2);
        const Rgb right = pixelAt(frame, 56, kHeight - 2);
        EXPECT_TRUE(near(left, {255, 0, 0}, 2)) << "t " << c.t << ": " << left;
        EXPECT_EQ(right.g > 200, c.opaqueHalfShows) << "t " << c.t << ": " << right;
    }
}

TEST_F(ShowFrames, AtTheSharedStartOnlyTheSpiralsLastFramesAndThenBothLaterEffectsDraw)
{
    renderShowFrame(effects, 16900, 16); // spiral fade-out
    EXPECT_TRUE(isEnabled(GL_BLEND)) << "the spiral's fade-out leaves blending on";
    fillFrame(0, 0, 0);
    renderShowFrame(effects, 17000, 16); // no effect is active at a shared bound
    EXPECT_EQ(countPixels(readFrame(), [](Rgb p) { return p.r || p.g || p.b; }), 0);
    hexagon().tilePositionA.x = 0;
    renderShowFrame(effects, 17001, 0); // box-sphere fade-in (alpha 0.002) and hexagon
    EXPECT_TRUE(near(pixel(8, kHeight - 2), {255, 0, 0}, 2)) << pixel(8, kHeight - 2);
    EXPECT_EQ(hexagon().tilePositionA.x, 0.0f);
}

} // namespace

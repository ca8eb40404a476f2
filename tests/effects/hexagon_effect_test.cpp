// The hexagon overlay on real Mesa with a stand-in picture: the
// tiles' scroll and wrap-around with its bounds, the alpha test that cuts
// them, and that it draws with the colour and blend state it finds.

#include <GL/gl.h>

#include <string>
#include <vector>

#include "effects/hexagon_effect.h"
#include "tests/effects/effect_test_support.h"

using namespace effecttest;

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr uint32_t kStart = 17000;
constexpr uint32_t kEnd = 27000;
constexpr float kScrollRate = 0.00066666666f; // as the Part writes it, single precision

// The picture: left half red at alpha 0 (shown: alpha below one half), right
// half green at alpha 255 (cut).
std::vector<Member> hexagonMembers()
{
    return {tgaMember("data/sexkanter.tga", 16, [](int x, int) {
        return x < 8 ? Rgba{255, 0, 0, 0} : Rgba{0, 255, 0, 255};
    })};
}

class Hexagon : public EffectTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openContext(kWidth, kHeight));
        ASSERT_NO_FATAL_FAILURE(useArchive(hexagonMembers()));
        ASSERT_TRUE(effect.load(kWidth, kHeight, kStart, kEnd));
    }

    // Tile A over the middle of the window, tile B out of view.
    void centreTileA()
    {
        effect.tilePositionA.x = 0;
        effect.tilePositionB.x = 4;
    }

    // A 2 x 2 tile centred at y = -0.75 covers y from -1.75 to 0.25: the
    // rows from 3/8 of the height down.
    static constexpr int kBandTop = kHeight * 3 / 8;

    HexagonEffect effect; // destroyed after the context, as in the show
};

TEST_F(Hexagon, LoadPlacesTheTilesJustBeyondTheRightEdge)
{
    HexagonEffect fresh;
    EXPECT_EQ(fresh.tilePositionA.x, 0.0f);
    EXPECT_EQ(fresh.tilePositionB.y, 0.0f);
    ASSERT_TRUE(fresh.load(kWidth, kHeight, kStart, kEnd));
    for (const Vector3* v : {&fresh.tilePositionA, &fresh.tilePositionB}) {
        EXPECT_EQ(v->y, -0.75f);
        EXPECT_EQ(v->z, -1.0f);
    }
    EXPECT_EQ(fresh.tilePositionA.x, 2.0f);
    EXPECT_EQ(fresh.tilePositionB.x, 4.0f);
    ASSERT_TRUE(fresh.hexagons);
    EXPECT_EQ(fresh.hexagons->pixelFormat, unsigned(GL_RGBA));
}

// The wrap test uses the positions before this frame's move, only while
// t < end - 5000, and only for x below -2.0.
TEST_F(Hexagon, TilesMoveLeftAndWrapOnlyBelowMinusTwoAndNotInTheLastFiveSeconds)
{
    auto moved = [](float x, uint32_t dt) { return x - dt * kScrollRate; };
    struct Case {
        const char* what;
        uint32_t t, dt;
        float a, b;           // before
        float aAfter, bAfter; // after
    };
    const Case cases[] = {
        {"two thirds of a unit a second", 18000, 1500, 2.0f, 4.0f, moved(2.0f, 1500), moved(4.0f, 1500)},
        {"exactly -2.0 is not wrapped", 18000, 16, -2.0f, -2.0f, moved(-2.0f, 16), moved(-2.0f, 16)},
        {"below -2.0 wraps to 2.0, then moves", 18000, 16, -2.001f, 0.0f, moved(2.0f, 16), moved(0.0f, 16)},
        {"each tile on its own", 18000, 16, 0.5f, -2.5f, moved(0.5f, 16), moved(2.0f, 16)},
        {"wraps at end - 5001", 21999, 16, -2.5f, -3.0f, moved(2.0f, 16), moved(2.0f, 16)},
        {"no wrap at end - 5000", 22000, 16, -2.5f, -3.0f, moved(-2.5f, 16), moved(-3.0f, 16)},
        {"no wrap in the last seconds", 26999, 16, -4.0f, -2.1f, moved(-4.0f, 16), moved(-2.1f, 16)},
        {"dt 0: nothing moves", 18000, 0, 1.0f, -1.5f, 1.0f, -1.5f},
        {"dt 0 in the last seconds: nothing moves", 25000, 0, -3.0f, -1.0f, -3.0f, -1.0f},
    };
    for (const Case& c : cases) {
        effect.tilePositionA.x = c.a;
        effect.tilePositionB.x = c.b;
        effect.render(c.t, c.dt, false);
        EXPECT_EQ(effect.tilePositionA.x, c.aAfter) << c.what;
        EXPECT_EQ(effect.tilePositionB.x, c.bAfter) << c.what;
        EXPECT_EQ(effect.tilePositionA.y, -0.75f) << c.what;
        EXPECT_EQ(effect.tilePositionB.z, -1.0f) << c.what;
    }
}

TEST_F(Hexagon, OverItsWindowTheBandScrollsWrapsAndSlidesOffToTheLeft)
{
    // From load, 16 ms frames over the whole window, the frame cleared as the
    // scenes under it would.
    bool everVisible = false;
    bool wrappedLate = false;
    float previousA = effect.tilePositionA.x, previousB = effect.tilePositionB.x;
    for (uint32_t t = kStart + 16; t < kEnd; t += 16) {
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(1, 1, 1, 1);
        effect.render(t, 16, false);
        const bool wrapped = effect.tilePositionA.x > previousA || effect.tilePositionB.x > previousB;
        if (wrapped && t >= kEnd - 5000)
            wrappedLate = true;
        previousA = effect.tilePositionA.x;
        previousB = effect.tilePositionB.x;
        // While wrapping, the two tiles keep 2 units apart (to a float step or so).
        if (t < kEnd - 5000) {
            EXPECT_NEAR(std::abs(effect.tilePositionA.x - effect.tilePositionB.x), 2.0f, 0.02f) << "t " << t;
        }
        if (t == 21000)
            everVisible = countPixels(readFrame(), [](Rgb p) { return p.r > 200; }) > 0;
    }
    EXPECT_TRUE(everVisible) << "the band is on screen at 21000";
    EXPECT_FALSE(wrappedLate);
    EXPECT_LT(std::max(effect.tilePositionA.x, effect.tilePositionB.x), -1.0f - 1.0f)
        << "both tiles wholly off the left edge";
    EXPECT_EQ(countPixels(readFrame(), [](Rgb p) { return p.r > 0 || p.g > 0; }), 0) << "the overlay ends empty";
}

TEST_F(Hexagon, AlphaTestShowsOnlyTexelsBelowOneHalfInTheLowerBand)
{
    centreTileA();
    glColor4f(1, 1, 1, 1);
    effect.render(18000, 0, false);
    const Bytes frame = readFrame();
    EXPECT_EQ(pixelAt(frame, 8, kHeight - 2), (Rgb{255, 0, 0})) << "left half: alpha 0 shows";
    EXPECT_EQ(pixelAt(frame, 56, kHeight - 2), (Rgb{0, 0, 0})) << "right half: alpha 255 is cut";
    EXPECT_EQ(pixelAt(frame, 8, kBandTop), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixelAt(frame, 8, kBandTop - 1), (Rgb{0, 0, 0})) << "nothing above the band";
    EXPECT_FALSE(isEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(integer(GL_ALPHA_TEST_FUNC), GL_LESS);
    EXPECT_EQ(number(GL_ALPHA_TEST_REF), 0.5f);
}

// The overlay sets neither colour nor blending: what the effects before it in
// the frame left decides how the tiles come out. The colour's alpha scales
// the texels' alpha before the test, so a faint colour lets the opaque half through.
TEST_F(Hexagon, DrawsWithTheColourAndBlendStateItFinds)
{
    struct Case {
        const char* what;
        std::array<float, 4> colour;
        bool blend;
        GLenum src, dst;
        Rgb left, right; // over a frame of (64, 64, 64)
    };
    const Case cases[] = {
        {"white, no blending", {1, 1, 1, 1}, false, GL_SRC_ALPHA, GL_ONE, {255, 0, 0}, {64, 64, 64}},
        {"grey tints", {0.5f, 0.5f, 0.5f, 1}, false, GL_SRC_ALPHA, GL_ONE, {128, 0, 0}, {64, 64, 64}},
        {"alpha 0.4 (a fade-in overlay's) lets the opaque half pass", {1, 1, 1, 0.4f}, false, GL_SRC_ALPHA, GL_ONE,
         {255, 0, 0}, {0, 255, 0}},
        {"blend one, one adds (the box-sphere's)", {1, 1, 1, 1}, true, GL_ONE, GL_ONE, {255, 64, 64}, {64, 64, 64}},
        {"blend src alpha, one adds texels x alpha 0: nothing", {1, 1, 1, 1}, true, GL_SRC_ALPHA, GL_ONE,
         {64, 64, 64}, {64, 64, 64}},
        {"the flares' colour (1, 1, 1, 0.75) with their blend", {1, 1, 1, 0.75f}, true, GL_SRC_ALPHA, GL_ONE,
         {64, 64, 64}, {64, 64, 64}},
    };
    for (const Case& c : cases) {
        centreTileA();
        fillFrame(64 / 255.0f, 64 / 255.0f, 64 / 255.0f);
        glColor4f(c.colour[0], c.colour[1], c.colour[2], c.colour[3]);
        glBlendFunc(c.src, c.dst);
        if (c.blend)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        effect.render(18000, 0, false);
        const Bytes frame = readFrame();
        EXPECT_TRUE(near(pixelAt(frame, 8, kHeight - 2), c.left, 2)) << c.what << ": " << pixelAt(frame, 8, kHeight - 2);
        EXPECT_TRUE(near(pixelAt(frame, 56, kHeight - 2), c.right, 2))
            << c.what << ": " << pixelAt(frame, 56, kHeight - 2);
        EXPECT_TRUE(near(pixelAt(frame, 32, 2), {64, 64, 64}, 0)) << c.what << ": nothing cleared";
        // And leaves them as it found them.
        EXPECT_EQ(currentColor(), c.colour) << c.what;
        EXPECT_EQ(isEnabled(GL_BLEND), c.blend) << c.what;
        EXPECT_EQ(integer(GL_BLEND_SRC), int(c.src)) << c.what;
        EXPECT_EQ(integer(GL_BLEND_DST), int(c.dst)) << c.what;
    }
    glDisable(GL_BLEND);
}

TEST_F(Hexagon, TheFlashFlagIsNotRead)
{
    effect.tilePositionA.x = -2.5f;
    effect.render(18000, 16, true);
    const float a = effect.tilePositionA.x;
    effect.tilePositionA.x = -2.5f;
    effect.render(18000, 16, false);
    EXPECT_EQ(effect.tilePositionA.x, a);
}

} // namespace

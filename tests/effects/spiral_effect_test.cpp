// The spiral on real Mesa with stand-in pictures: which branch runs
// at each bound, what each branch draws, the credits' rise and descent, the
// flares' motion, wrap-around and helix, and the GL state each branch leaves.

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "effects/spiral_effect.h"
#include "tests/effects/effect_test_support.h"

using namespace effecttest;

namespace {

// Captured before any test runs (constant-initialised in the effect's unit).
const float initialCreditsOffset = SpiralEffect::creditsOffset;

constexpr int kWidth = 64; // 4:3, so the screen-space quads fill the frame (integer aspect 1)
constexpr int kHeight = 48;
constexpr uint32_t kStart = 0;
constexpr uint32_t kEnd = 17000;
constexpr double kCreditsSpeed = 0.0006666666666666666; // units per ms, as the Part writes it

const Rgb kBackground{160, 0, 0};
const Rgb kFlare{0, 0, 200};
// Credits: the left half opaque green, the right half green at alpha 160,
// which passes the alpha test (> 0.5) alone but not scaled by the flares'
// colour alpha 0.75 (160 / 255 x 0.75 = 0.47).
constexpr uint8_t kFaintAlpha = 160;

std::vector<Member> spiralMembers()
{
    return {jpegMember("data/spiral_back.jpg", kBackground),
            tgaMember("data/credits.tga", 16,
                      [](int x, int) { return Rgba{0, 255, 0, x < 8 ? uint8_t(255) : kFaintAlpha}; }),
            jpegMember("data/start_flare.jpg", kFlare)};
}

class Spiral : public EffectTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openContext(kWidth, kHeight));
        ASSERT_NO_FATAL_FAILURE(useArchive(spiralMembers()));
        ASSERT_TRUE(spiral.load(kWidth, kHeight, kStart, kEnd));
        SpiralEffect::creditsOffset = -2.0f;
    }

    bool isGreenish(Rgb c) { return c.g > 100 && c.r < 60; }
    bool isBluish(Rgb c) { return c.b > 100; }

    // Destroyed after TearDown has closed the context, as the driver destroys
    // the effects after the window: the destructor makes no GL call.
    SpiralEffect spiral;
};

TEST(SpiralClassValues, CreditsOffsetStartsBelowTheWindow)
{
    EXPECT_EQ(initialCreditsOffset, -2.0f);
}

TEST_F(Spiral, LoadCreatesTheTexturesInOrderAndLinesUpTheFlarePoints)
{
    ASSERT_TRUE(spiral.background && spiral.credits && spiral.flare && spiral.flarePoints);
    // Names come from glGenTextures in creation order: background, credits, flare.
    EXPECT_LT(spiral.background->name, spiral.credits->name);
    EXPECT_LT(spiral.credits->name, spiral.flare->name);
    EXPECT_EQ(spiral.credits->pixelFormat, unsigned(GL_RGBA));
    for (int i = 0; i < SpiralEffect::kFlarePairs; ++i) {
        EXPECT_EQ(spiral.flarePoints[i].x, 0.5f * float(i)) << i;
        EXPECT_EQ(spiral.flarePoints[i].y, 0.0f) << i;
        EXPECT_EQ(spiral.flarePoints[i].z, -10.0f) << i;
    }
}

TEST_F(Spiral, LoadDoesNotResetTheCreditsOffsetAndNeedsNoPictures)
{
    SpiralEffect::creditsOffset = -1.25f;
    ASSERT_NO_FATAL_FAILURE(useArchive({}));
    SpiralEffect again;
    EXPECT_TRUE(again.load(kWidth, kHeight, kStart, kEnd)); // missing members leave empty textures
    EXPECT_EQ(SpiralEffect::creditsOffset, -1.25f);
}

// The branch a frame took, told by the state it leaves: only the main branch
// sets the alpha function, only the fade-out leaves blending on.
enum class Branch { FadeIn, Main, FadeOut };

std::string name(Branch b)
{
    return b == Branch::FadeIn ? "fade-in" : b == Branch::Main ? "main" : "fade-out";
}

TEST_F(Spiral, EachBranchRunsUpToItsBoundInclusiveOrExclusiveAsWritten)
{
    struct Case {
        uint32_t start, end, t;
        Branch expected;
    };
    const Case cases[] = {
        {0, 17000, 1, Branch::FadeIn},
        {0, 17000, 1000, Branch::FadeIn}, // t <= start + 1000
        {0, 17000, 1001, Branch::Main},
        {0, 17000, 16000, Branch::Main}, // t > end - 1000 is not yet true
        {0, 17000, 16001, Branch::FadeOut},
        {0, 17000, 16999, Branch::FadeOut},
        {5000, 9000, 6000, Branch::FadeIn}, // bounds from the loaded window
        {5000, 9000, 6001, Branch::Main},
        {5000, 9000, 8001, Branch::FadeOut},
        {0, 1500, 800, Branch::FadeIn}, // windows shorter than 2 s: the fade-in test comes first
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(spiral.load(kWidth, kHeight, c.start, c.end));
        glAlphaFunc(GL_ALWAYS, 0);
        glDisable(GL_BLEND);
        spiral.render(c.t, 16, false);
        const Branch seen = integer(GL_ALPHA_TEST_FUNC) == GL_GREATER ? Branch::Main
                            : isEnabled(GL_BLEND)                      ? Branch::FadeOut
                                                                       : Branch::FadeIn;
        EXPECT_EQ(name(seen), name(c.expected)) << "window " << c.start << ".." << c.end << ", t " << c.t;
    }
}

TEST_F(Spiral, FadeInClearsAndDrawsOnlyTheBackgroundOverlay)
{
    struct Case {
        uint32_t t;
        Rgb everywhere;
    };
    const Case cases[] = {
        {250, {80, 0, 0}},    // alpha (t - start) x 0.002 = 0.5
        {500, kBackground},   // alpha 1
        {1000, kBackground},  // alpha 2, clamped
    };
    for (const Case& c : cases) {
        SpiralEffect::creditsOffset = 0; // credits over the whole window, if they were drawn
        fillFrame(0, 0.5f, 0.5f);
        spiral.render(c.t, 16, false);
        const Bytes frame = readFrame();
        EXPECT_EQ(countPixels(frame, [&](Rgb p) { return near(p, c.everywhere); }), kWidth * kHeight)
            << "t " << c.t << ", centre " << pixelAt(frame, 32, 24);
        const std::array<float, 4> color = currentColor();
        EXPECT_EQ(color[3], float((c.t - kStart) * 0.002)) << "the overlay leaves colour (1, 1, 1, alpha)";
        EXPECT_FALSE(isEnabled(GL_BLEND));
    }
    EXPECT_EQ(SpiralEffect::creditsOffset, 0.0f) << "the credits do not move in the fade-in";
    for (int i = 0; i < SpiralEffect::kFlarePairs; ++i)
        EXPECT_EQ(spiral.flarePoints[i].x, 0.5f * float(i)) << "no flare moves in the fade-in";
}

TEST_F(Spiral, MainBranchDrawsBackgroundFlaresAndCreditsScaledByTheFlaresColour)
{
    SpiralEffect::creditsOffset = 0; // the credits quad covers the window
    fillFrame(0, 0, 0.5f);
    spiral.render(8000, 16, false);
    const Bytes frame = readFrame();
    // Top row: above the helix (flares stay within the middle two thirds).
    // Left half: opaque credits with blending off replace the frame (the
    // colour (1, 1, 1, 0.75) the flares left scales only their alpha).
    EXPECT_TRUE(near(pixelAt(frame, 4, 1), {0, 255, 0})) << pixelAt(frame, 4, 1);
    // Right half: the credits' alpha 160 x 0.75 fails the alpha test, so the
    // background shows through.
    EXPECT_TRUE(near(pixelAt(frame, 60, 1), kBackground)) << pixelAt(frame, 60, 1);
    EXPECT_GT(countPixels(frame, [&](Rgb p) { return isBluish(p); }), 0) << "flares in the middle band";
    EXPECT_EQ(countPixels(frame, [](Rgb p) { return p.b > 0 && p.r == 0 && p.g == 0; }), 0)
        << "the old frame is cleared";
}

TEST_F(Spiral, CreditsAtTheirStartingOffsetLieWhollyBelowTheWindow)
{
    struct Case {
        float offset;
        int firstGreenRow; // from the top; -1: no green at all
    };
    const Case cases[] = {
        {-2.0f, -1},
        {-0.5f, kHeight / 4}, // quad top at y = 0.5: a quarter down
        {0.0f, 0},
    };
    for (const Case& c : cases) {
        SpiralEffect::creditsOffset = c.offset;
        // dt 0 keeps the offset where it is; t in the main branch, no credits motion at 8000.
        spiral.render(8000, 0, false);
        const Bytes frame = readFrame();
        int firstGreen = -1;
        for (int y = 0; y < kHeight && firstGreen < 0; ++y)
            if (isGreenish(pixelAt(frame, 2, y)))
                firstGreen = y;
        EXPECT_EQ(firstGreen, c.firstGreenRow) << "offset " << c.offset;
    }
}

TEST_F(Spiral, FadeOutDrawsBackgroundAndFlaresWithoutCreditsAndLeavesBlendingOn)
{
    SpiralEffect::creditsOffset = 0;
    spiral.render(16750, 16, false); // alpha (end - t) x 0.002 = 0.5
    const Bytes frame = readFrame();
    EXPECT_TRUE(near(pixelAt(frame, 60, 1), {80, 0, 0})) << pixelAt(frame, 60, 1);
    EXPECT_EQ(countPixels(frame, [&](Rgb p) { return isGreenish(p); }), 0) << "no credits";
    EXPECT_GT(countPixels(frame, [&](Rgb p) { return isBluish(p); }), 0) << "flares";
    EXPECT_TRUE(isEnabled(GL_BLEND)) << "the fade-out's flare pass does not disable blending";
    EXPECT_EQ(integer(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_DST), GL_ONE);
    EXPECT_EQ(currentColor(), (std::array<float, 4>{1, 1, 1, 0.75f}));
}

TEST_F(Spiral, MainBranchLeavesTheFlaresColourAndTheCreditsAlphaFunction)
{
    spiral.render(8000, 16, false);
    EXPECT_EQ(currentColor(), (std::array<float, 4>{1, 1, 1, 0.75f}));
    EXPECT_FALSE(isEnabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_DST), GL_ONE);
    EXPECT_FALSE(isEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(integer(GL_ALPHA_TEST_FUNC), GL_GREATER);
    EXPECT_EQ(number(GL_ALPHA_TEST_REF), 0.5f);
    EXPECT_EQ(floats4(GL_COLOR_CLEAR_VALUE), (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), 0);
}

// Each test comes before its step, so the offset passes -0.5 or -2.0 by one
// step at most; the two tests are independent.
TEST_F(Spiral, CreditsRiseInTheFirstFourSecondsAndSinkInTheLastFour)
{
    auto up = [](float v, uint32_t dt) { return float(v + dt * kCreditsSpeed); };
    auto down = [](float v, uint32_t dt) { return float(v - dt * kCreditsSpeed); };
    struct Case {
        const char* what;
        uint32_t start, end, t, dt;
        float before, after;
    };
    const Case cases[] = {
        {"rises while t <= start + 4000", 0, 17000, 4000, 16, -2.0f, up(-2.0f, 16)},
        {"rises from the first main frame", 0, 17000, 1001, 16, -2.0f, up(-2.0f, 16)},
        {"no rise after start + 4000", 0, 17000, 4001, 16, -2.0f, -2.0f},
        {"no rise from -0.5", 0, 17000, 3000, 16, -0.5f, -0.5f},
        {"passes -0.5 by one step", 0, 17000, 3000, 16, -0.505f, up(-0.505f, 16)},
        {"no fall at end - 4000", 0, 17000, 13000, 16, -0.5f, -0.5f},
        {"falls after end - 4000", 0, 17000, 13001, 16, -0.5f, down(-0.5f, 16)},
        {"falls until the last main frame", 0, 17000, 16000, 16, -1.0f, down(-1.0f, 16)},
        {"no fall from -2.0", 0, 17000, 14000, 16, -2.0f, -2.0f},
        {"passes -2.0 by one step", 0, 17000, 14000, 16, -1.995f, down(-1.995f, 16)},
        {"nothing between the two", 0, 17000, 8000, 16, -1.0f, -1.0f},
        {"dt 0 moves nothing", 0, 17000, 2000, 0, -1.0f, -1.0f},
        {"steps scale with dt", 0, 17000, 2000, 100, -1.0f, up(-1.0f, 100)},
        {"both in one frame of a short window", 0, 6000, 3000, 16, -1.0f, down(up(-1.0f, 16), 16)},
        {"window from 5000: rises at 9000", 5000, 22000, 9000, 16, -2.0f, up(-2.0f, 16)},
        {"window from 5000: not at 9001", 5000, 22000, 9001, 16, -2.0f, -2.0f},
        {"not in the fade-out", 0, 17000, 16500, 16, -1.0f, -1.0f},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(spiral.load(kWidth, kHeight, c.start, c.end));
        SpiralEffect::creditsOffset = c.before;
        spiral.render(c.t, c.dt, false);
        EXPECT_EQ(SpiralEffect::creditsOffset, c.after) << c.what;
    }
}

TEST_F(Spiral, OverTheWholeWindowTheCreditsRiseRestAndSinkBelowTheWindow)
{
    // 16 ms frames from 0 to 17000, as a 62.5 Hz show.
    float restingFrom = 0;
    float highest = -2.0f;
    for (uint32_t t = 16; t < kEnd; t += 16) {
        const float before = SpiralEffect::creditsOffset;
        spiral.render(t, 16, false);
        highest = std::max(highest, SpiralEffect::creditsOffset);
        if (SpiralEffect::creditsOffset == before && before > -2.0f && restingFrom == 0)
            restingFrom = float(t);
    }
    // 1.5 units at 16 x 2/3000 a frame: 141 rising frames from t = 1008.
    EXPECT_EQ(restingFrom, float(1008 + 141 * 16));
    EXPECT_GE(highest, -0.5f);
    EXPECT_LT(highest, -0.5f + 16 * kCreditsSpeed);
    EXPECT_LE(SpiralEffect::creditsOffset, -2.0f);
    EXPECT_GT(SpiralEffect::creditsOffset, -2.0f - 16 * kCreditsSpeed);
}

TEST_F(Spiral, FlaresWrapFromBelowMinusFiveToFiveOnlyInTheMainBranch)
{
    // dt 100 gives the step 1.0 exactly.
    struct Case {
        const char* what;
        uint32_t t;
        float before, after;
    };
    const Case cases[] = {
        {"main: below -5 wraps", 8000, -4.5f, 5.0f},
        {"main: exactly -5 stays", 8000, -4.0f, -5.0f},
        {"main: above -5 moves", 8000, 0.0f, -1.0f},
        {"fade-out: moves past -5 without wrapping", 16500, -4.5f, -5.5f},
        {"fade-out: keeps going", 16500, -7.0f, -8.0f},
        {"fade-in: no flare pass, no motion", 500, -4.5f, -4.5f},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < SpiralEffect::kFlarePairs; ++i)
            spiral.flarePoints[i].x = c.before;
        spiral.render(c.t, 100, false);
        for (int i = 0; i < SpiralEffect::kFlarePairs; ++i)
            ASSERT_EQ(spiral.flarePoints[i].x, c.after) << c.what << ", point " << i;
    }
}

TEST_F(Spiral, AllPairsMoveLeftByTheSameStepEachFrame)
{
    spiral.render(8000, 16, false);
    const float step = float(16 * 0.01);
    for (int i = 0; i < SpiralEffect::kFlarePairs; ++i)
        EXPECT_EQ(spiral.flarePoints[i].x, 0.5f * float(i) - step) << i;
    // Ten units a second: a point crosses the 10 units from 5 to -5 in one second and re-enters.
    for (int frame = 0; frame < 125; ++frame)
        spiral.render(8016 + 8 * uint32_t(frame), 8, false);
    for (int i = 0; i < SpiralEffect::kFlarePairs; ++i) {
        EXPECT_GE(spiral.flarePoints[i].x, -5.0f) << i;
        EXPECT_LE(spiral.flarePoints[i].x, 14.5f) << i;
    }
}

TEST_F(Spiral, WithDtZeroNothingMovesButTheHelixStillTurns)
{
    SpiralEffect::creditsOffset = -1.0f;
    spiral.render(3000, 0, false);
    const Bytes first = readFrame();
    spiral.render(3400, 0, false);
    const Bytes second = readFrame();
    EXPECT_EQ(SpiralEffect::creditsOffset, -1.0f);
    for (int i = 0; i < SpiralEffect::kFlarePairs; ++i)
        EXPECT_EQ(spiral.flarePoints[i].x, 0.5f * float(i)) << i;
    EXPECT_NE(first, second) << "the flares' y and z follow t";
}

TEST_F(Spiral, TheFlashFlagIsNotRead)
{
    spiral.render(8000, 0, false);
    const Bytes without = readFrame();
    spiral.render(8000, 0, true);
    EXPECT_EQ(readFrame(), without);
    EXPECT_EQ(SpiralEffect::creditsOffset, -2.0f);
}

// Feedback gives each quad's corners in window coordinates (as one polygon or,
// as Mesa does, two triangles): the two flares of pair i are centred on
// (x, cos(a + i), sin(b + i) - 4) and (x, cos(b + i), sin(a + i) - 4) with
// p = t x 2/3000 as a float, a = 2p, b = p / 2, under the 90-degree
// screen-space projection (aspect 1).
TEST_F(Spiral, FlarePairsTraceTheDoubleHelix)
{
    const uint32_t t = 7321;
    const float xs[3] = {0.0f, 0.25f, -0.5f};
    for (int i = 0; i < SpiralEffect::kFlarePairs; ++i)
        spiral.flarePoints[i].x = xs[i % 3]; // all near the middle: none clipped
    SpiralEffect::creditsOffset = 0;
    const auto pieces = polygons(feedback([&] { spiral.render(t, 16, false); }));
    const size_t quads = 1 + 2 * SpiralEffect::kFlarePairs + 1; // background, 60 flares, credits
    const size_t perQuad = pieces.size() / quads;
    ASSERT_TRUE((perQuad == 1 || perQuad == 2) && pieces.size() == perQuad * quads) << pieces.size();

    // The screen-aligned square of quad n: the bounding box of its pieces.
    struct Box {
        float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
        float alpha = 0;
    };
    auto quad = [&](size_t n) {
        Box box;
        for (size_t k = perQuad * n; k < perQuad * (n + 1); ++k)
            for (const FeedbackVertex& v : pieces[k].vertices) {
                box.left = std::min(box.left, v.x);
                box.right = std::max(box.right, v.x);
                box.bottom = std::min(box.bottom, v.y);
                box.top = std::max(box.top, v.y);
                box.alpha = v.a;
            }
        return box;
    };
    auto expectAt = [&](size_t n, double x, double y, double z, const std::string& what) {
        const Box box = quad(n);
        EXPECT_NEAR((box.left + box.right) / 2, (x / -z + 1) * kWidth / 2, 0.01) << what;
        EXPECT_NEAR((box.bottom + box.top) / 2, (y / -z + 1) * kHeight / 2, 0.01) << what;
        EXPECT_NEAR(box.right - box.left, 2 / -z * kWidth / 2, 0.01) << what << ": a 2 x 2 square";
        EXPECT_EQ(box.alpha, 0.75f) << what << ": drawn in (1, 1, 1, 0.75)";
    };

    const float p = float(t * 0.0006666666666666666);
    const float a = 2 * p, b = 0.5f * p;
    for (int i = 0; i < SpiralEffect::kFlarePairs; ++i) {
        const double x = xs[i % 3];
        expectAt(1 + 2 * i, x, std::cos(a + float(i)), std::sin(b + float(i)) - 4,
                 "pair " + std::to_string(i) + " first");
        expectAt(2 + 2 * i, x, std::cos(b + float(i)), std::sin(a + float(i)) - 4,
                 "pair " + std::to_string(i) + " second");
    }
    // The credits last, at (0, offset, -1).
    expectAt(1 + 2 * SpiralEffect::kFlarePairs, 0, 0, -1, "credits");
}

} // namespace

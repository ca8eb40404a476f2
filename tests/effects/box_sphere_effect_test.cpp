// The box-sphere scene on real Mesa with stand-in data: the load
// steps and their one failure, the fade-in that adds onto the frame and
// ignores the flash, the camera knock-back, the copy count, what a main frame
// clears and draws, and the GL state it leaves.
//
// The stand-in "Sphere01" is a two-sided card: with the front faces culled,
// each copy drawn is exactly two triangles in feedback, so the number of
// copies drawn can be counted.

#include <GL/gl.h>

#include <cmath>
#include <string>
#include <vector>

#include "effects/box_sphere_effect.h"
#include "tests/effects/effect_test_support.h"

using namespace effecttest;

namespace {

// Captured before any test runs (constant-initialised in the effect's unit).
const float initialCameraDepth = BoxSphereEffect::cameraDepth;
const int32_t initialFirstCopy = BoxSphereEffect::firstCopy;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr uint32_t kStart = 17000;
constexpr uint32_t kEnd = 25000;

const Rgb kBackground{150, 0, 0};
const Rgb kSphereColour{0, 200, 0}; // each copy adds 200 x 0.05 = 10 green

std::vector<Member> boxSphereMembers(const std::vector<Bytes>& objects)
{
    return {threeDsMember("3ds/kasse_kugle.3ds", objects), jpegMember("data/kasse_back.jpg", kBackground),
            jpegMember("data/torus_1.jpg", kSphereColour)};
}

class BoxSphere : public EffectTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openContext(kWidth, kHeight));
        ASSERT_NO_FATAL_FAILURE(useArchive(boxSphereMembers({cardObject("Sphere01", 5)})));
        ASSERT_TRUE(effect.load(kWidth, kHeight, kStart, kEnd));
        BoxSphereEffect::cameraDepth = -50.0f;
        BoxSphereEffect::firstCopy = 14;
    }

    // The trail's triangles in a frame: those in the copies' colour
    // (1, 1, 1, 0.05), two to a copy.
    std::vector<Primitive> trailTriangles(uint32_t t, bool flash)
    {
        std::vector<Primitive> trail;
        for (const Primitive& p : polygons(feedback([&] { effect.render(t, 16, flash); })))
            if (p.vertices[0].a == 0.05f)
                trail.push_back(p);
        EXPECT_EQ(trail.size() % 2, 0u) << "t " << t;
        return trail;
    }
    int copiesDrawn(uint32_t t, bool flash) { return int(trailTriangles(t, flash).size() / 2); }

    BoxSphereEffect effect; // destroyed after the context, as in the show
};

TEST(BoxSphereClassValues, CameraStartsFiftyUnitsOutAndTheTrailAtCopyFourteen)
{
    EXPECT_EQ(initialCameraDepth, -50.0f);
    EXPECT_EQ(initialFirstCopy, 14);
}

TEST_F(BoxSphere, LoadSetsUpTheSphereItsFlagsTheCameraAndTheTrail)
{
    ASSERT_TRUE(effect.model && effect.camera && effect.background && effect.sphereTexture && effect.sphereFlags &&
                effect.trailDepths);
    EXPECT_EQ(effect.sphere, effect.model->find("Sphere01"));
    ASSERT_NE(effect.sphere, nullptr);
    EXPECT_EQ(effect.sphere->renderFlags, effect.sphereFlags.get());

    const RenderFlags& flags = *effect.sphereFlags;
    for (unsigned i = 0; i < RenderFlags::kSwitchCount; ++i)
        EXPECT_EQ(flags.isOn(i), i == RenderFlags::Textured || i == RenderFlags::CullFront) << "switch " << i;
    EXPECT_EQ(flags.texture, effect.sphereTexture.get());
    // The sphere texture is created before the background.
    EXPECT_LT(effect.sphereTexture->name, effect.background->name);

    const Camera& camera = *effect.camera;
    EXPECT_FALSE(camera.depthTestOn);
    EXPECT_FALSE(camera.fogOn);
    EXPECT_EQ(camera.width, float(kWidth));
    EXPECT_EQ(camera.height, float(kHeight));
    EXPECT_EQ(camera.fieldOfView, 45.0f);
    EXPECT_EQ(camera.farPlane, 2500.0f);
    EXPECT_EQ(camera.eye.z, -75.0f);
    EXPECT_EQ(camera.eye.x, 0.0f);
    EXPECT_EQ(camera.centre.z, 0.0f);
    EXPECT_EQ(camera.up.y, 1.0f);

    for (int i = 0; i < BoxSphereEffect::kTrailLength; ++i)
        EXPECT_EQ(effect.trailDepths[i], 60.0f * float(i)) << i;
}

TEST_F(BoxSphere, LoadResetsNeitherClassWideValue)
{
    BoxSphereEffect::cameraDepth = -90.0f;
    BoxSphereEffect::firstCopy = 3;
    BoxSphereEffect again;
    ASSERT_TRUE(again.load(kWidth, kHeight, kStart, kEnd));
    EXPECT_EQ(BoxSphereEffect::cameraDepth, -90.0f);
    EXPECT_EQ(BoxSphereEffect::firstCopy, 3);
}

// The object is looked up before the flags are attached to it: a model
// without "Sphere01" fails the load cleanly, and the half-loaded effect is
// destroyed without harm.
TEST_F(BoxSphere, LoadFailsWithoutSphere01AndTheEffectStillDestroys)
{
    struct Case {
        const char* what;
        std::vector<Member> members;
        bool loads;
    };
    const std::vector<Case> cases = {
        {"Sphere01 present", boxSphereMembers({boxObject("Box01"), cardObject("Sphere01")}), true},
        {"stored as sphere01: the reader matches any case and names it as asked",
         boxSphereMembers({cardObject("sphere01")}), true},
        {"only Box01", boxSphereMembers({boxObject("Box01")}), false},
        {"no 3DS member", {jpegMember("data/kasse_back.jpg", kBackground)}, false},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(useArchive(c.members));
        auto candidate = std::make_unique<BoxSphereEffect>();
        EXPECT_EQ(candidate->load(kWidth, kHeight, kStart, kEnd), c.loads) << c.what;
        EXPECT_EQ(candidate->sphere != nullptr, c.loads) << c.what;
        candidate.reset();
    }
}

TEST_F(BoxSphere, FadeInAddsTheBackgroundOntoTheFrameWithoutClearing)
{
    struct Case {
        uint32_t t;
        Rgb expected; // over a frame of (0, 0, 102)
    };
    const Case cases[] = {
        {17250, {75, 0, 102}},  // alpha 0.5
        {18000, {150, 0, 102}}, // t = start + 1000 is still the fade-in (alpha 2, clamped)
    };
    for (const Case& c : cases) {
        fillFrame(0, 0, 0.4f);
        effect.render(c.t, 16, false);
        const Bytes frame = readFrame();
        EXPECT_EQ(countPixels(frame, [&](Rgb p) { return near(p, c.expected); }), kWidth * kHeight)
            << "t " << c.t << ", centre " << pixelAt(frame, 32, 24);
    }
    EXPECT_EQ(BoxSphereEffect::firstCopy, 14) << "the copy count only moves in later frames";
}

TEST_F(BoxSphere, FadeInIgnoresTheFlash)
{
    effect.render(17500, 16, true);
    EXPECT_EQ(BoxSphereEffect::cameraDepth, -50.0f);
    EXPECT_EQ(effect.camera->eye.z, -75.0f) << "the camera is not touched before the first main frame";
    BoxSphereEffect::cameraDepth = -100.0f;
    effect.render(17600, 16, false);
    EXPECT_EQ(BoxSphereEffect::cameraDepth, -100.0f) << "nor does the eye glide back in the fade-in";
}

TEST_F(BoxSphere, AFlashInTheMainPhasePutsTheEyeOutAndItReturnsByTenAFrame)
{
    struct Case {
        const char* what;
        float before;
        std::vector<bool> flashes;
        std::vector<float> depths; // after each frame, = the eye's z in that frame
    };
    const Case cases[] = {
        {"flash, then nine frames back to -50 and there it stays", -50.0f,
         {true, false, false, false, false, false, false, false, false, false, false},
         {-140, -130, -120, -110, -100, -90, -80, -70, -60, -50, -50}},
        {"a flash on the way back starts over", -50.0f, {true, false, false, true, false},
         {-140, -130, -120, -140, -130}},
        {"no flash: -50 stays", -50.0f, {false, false}, {-50, -50}},
        {"closer than -50 stays", -45.0f, {false}, {-45}},
    };
    for (const Case& c : cases) {
        BoxSphereEffect::cameraDepth = c.before;
        uint32_t t = 19000;
        for (size_t frame = 0; frame < c.flashes.size(); ++frame, t += 16) {
            effect.render(t, 16, c.flashes[frame]);
            EXPECT_EQ(BoxSphereEffect::cameraDepth, c.depths[frame]) << c.what << ", frame " << frame;
            EXPECT_EQ(effect.camera->eye.z, c.depths[frame]) << c.what << ", frame " << frame;
            EXPECT_EQ(effect.camera->eye.x, 0.0f);
            EXPECT_EQ(effect.camera->centre.z, 0.0f);
        }
    }
}

// firstCopy falls by one a main frame from 14 to 0 (all 32 drawn), and in the
// last second climbs back by one a frame toward 14 (at least 18 stay).
TEST_F(BoxSphere, FirstCopyFallsToZeroThenClimbsBackInTheLastSecond)
{
    struct Step {
        uint32_t t;
        int32_t firstCopy; // after the frame
    };
    std::vector<Step> steps;
    for (int n = 1; n <= 16; ++n)
        steps.push_back({18000 + 16 * uint32_t(n), std::max(14 - n, 0)});
    steps.push_back({24000, 0}); // t = end - 1000: still the main branch
    for (int n = 1; n <= 16; ++n)
        steps.push_back({24000 + uint32_t(n), std::min(n, 14)});
    for (const Step& s : steps) {
        // A flash every frame keeps the eye 140 units out, where the whole trail is in view.
        const int drawn = copiesDrawn(s.t, true);
        EXPECT_EQ(BoxSphereEffect::firstCopy, s.firstCopy) << "t " << s.t;
        EXPECT_EQ(drawn, BoxSphereEffect::kTrailLength - s.firstCopy) << "t " << s.t;
    }
}

TEST_F(BoxSphere, CopiesAreLaidAlongTheTrailWithTheFrontOnesNearest)
{
    BoxSphereEffect::firstCopy = 1; // the frame draws all 32
    const uint32_t t = 20000;
    effect.render(t, 16, true);
    ASSERT_EQ(BoxSphereEffect::firstCopy, 0);
    // The mesh keeps the last copy's transform: copy 31, farthest out.
    const float p = float(t * 0.000625);
    EXPECT_EQ(effect.sphere->position.z, 60.0f * 31);
    EXPECT_NEAR(effect.sphere->position.x, std::sin(4 * p) * 30, 1e-4);
    EXPECT_NEAR(effect.sphere->position.y, std::cos(7 * p) * 30, 1e-4);
    EXPECT_NEAR(effect.sphere->rotation.x, std::sin(p + 31 * 0.03333333333333333) * 360, 1e-3);
    EXPECT_NEAR(effect.sphere->rotation.y, std::cos(p * 0.33333334f + 31 * 0.03333333333333333) * 360, 1e-3);
    EXPECT_NEAR(effect.sphere->rotation.z, std::sin(0.5 * p) * 360, 1e-3);

    // Each copy lies farther from the eye than the one before: window depth grows along the trail.
    BoxSphereEffect::firstCopy = 1;
    const auto trail = trailTriangles(t, true);
    ASSERT_EQ(trail.size(), 2u * 32);
    for (size_t copy = 1; copy < 32; ++copy)
        EXPECT_GT(trail[2 * copy].vertices[0].z, trail[2 * (copy - 1)].vertices[0].z) << copy;
}

// dt is not read: the knock-back and the copy count step once a frame,
// whatever the time between frames.
TEST_F(BoxSphere, StepsArePerFrameWhateverTheTimeBetweenFrames)
{
    for (uint32_t dt : {0u, 16u, 1000u}) {
        BoxSphereEffect::cameraDepth = -100.0f;
        BoxSphereEffect::firstCopy = 10;
        effect.render(20000, dt, false);
        EXPECT_EQ(BoxSphereEffect::cameraDepth, -90.0f) << "dt " << dt;
        EXPECT_EQ(BoxSphereEffect::firstCopy, 9) << "dt " << dt;
    }
}

TEST_F(BoxSphere, MainFrameClearsColourOnlyDrawsTheBackgroundAndAddsTheTrail)
{
    fillFrame(0, 0, 0.4f);
    glClearDepth(0.25);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    effect.render(20000, 16, true);
    const Bytes frame = readFrame();
    // The old blue is cleared; the background is everywhere under the trail,
    // which only adds green (blend one, one).
    EXPECT_EQ(countPixels(frame, [](Rgb p) { return std::abs(p.r - 150) <= 3 && p.b <= 3; }), kWidth * kHeight)
        << "corner " << pixelAt(frame, 0, 0);
    int greenest = 0;
    countPixels(frame, [&](Rgb p) { return greenest = std::max(greenest, p.g), false; });
    EXPECT_GE(greenest, 8) << "at least one copy's worth of 200 x 0.05";
    EXPECT_LE(greenest, 32 * 11);
    // The depth buffer is left alone.
    float depth = 0;
    glReadPixels(32, 24, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_NEAR(depth, 0.25f, 1e-6); // to the 24-bit depth buffer's step
}

TEST_F(BoxSphere, LastSecondFadesTheBackgroundOut)
{
    BoxSphereEffect::firstCopy = 14;
    effect.render(24750, 16, true); // alpha (end - t) x 0.002 = 0.5
    EXPECT_TRUE(near(pixel(0, 0), {75, 0, 0})) << pixel(0, 0);
    EXPECT_EQ(BoxSphereEffect::firstCopy, 14) << "already at 14: no climb";
}

TEST_F(BoxSphere, MainFrameLeavesBlendOffColourWhiteAndFrontCullingModeWithCullingOff)
{
    const int stack = integer(GL_MODELVIEW_STACK_DEPTH);
    effect.render(20000, 16, false);
    EXPECT_FALSE(isEnabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(integer(GL_BLEND_DST), GL_ONE);
    EXPECT_EQ(currentColor(), (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_FALSE(isEnabled(GL_CULL_FACE));
    EXPECT_EQ(integer(GL_CULL_FACE_MODE), GL_FRONT);
    EXPECT_FALSE(isEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(isEnabled(GL_FOG));
    EXPECT_TRUE(isEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), 0);
    EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), stack);
    // The camera's projection stays: 45 degrees vertically, aspect 64 / 48.
    const double f = 1 / std::tan(22.5 * M_PI / 180);
    float projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_NEAR(projection[5], f, 1e-5);
    EXPECT_NEAR(projection[0], f * 48 / 64, 1e-5);
    EXPECT_EQ(floats4(GL_VIEWPORT), (std::array<float, 4>{0, 0, kWidth, kHeight}));
}

TEST_F(BoxSphere, FadeInLeavesTheOverlaysColourAndBlendFunction)
{
    effect.render(17200, 16, false); // alpha 0.4
    EXPECT_FALSE(isEnabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_DST), GL_ONE);
    EXPECT_EQ(currentColor()[3], float(200 * 0.002));
}

} // namespace

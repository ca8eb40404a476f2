// The blob scene on real Mesa with stand-in data: the shape rebuilt from the
// loaded mesh every frame, the camera's three branches with the two exact
// bounds at which no look-at is set, the view load gives for such a first
// frame, and the flash that moves the eye for good.

#include <vector>

#include "effects/blob_fly_effect.h"
#include "tests/effects/effect_test_support.h"

using namespace effecttest;

namespace {

constexpr uint32_t kStart = 44000;
constexpr uint32_t kEnd = 53000;
constexpr int kSize = 64;

constexpr Rgb kBackground{30, 60, 90};
constexpr Rgb kBlob{250, 250, 0}; // base texture times a white glow

bool isBlob(Rgb c) { return c.r > 200 && c.g > 200 && c.b < 60; }

class BlobFly : public EffectTest {
protected:
    void SetUp() override
    {
        BlobFlyEffect::eyeX = 1000;
        ASSERT_NO_FATAL_FAILURE(openContext(kSize, kSize));
        ASSERT_NO_FATAL_FAILURE(useArchive({jpegMember("data/fly.jpg", kBackground),
                                            jpegMember("data/flare.jpg", {255, 255, 255}),
                                            jpegMember("data/torus_2.jpg", kBlob),
                                            threeDsMember("3ds/blob.3ds", {boxObject("Blob01", 20)})}));
        ASSERT_TRUE(effect.load(kSize, kSize, kStart, kEnd));
    }

    std::vector<Vector3> copy(const Vector3* vertices) const
    {
        return std::vector<Vector3>(vertices, vertices + effect.blob->vertexCount);
    }

    static void expectSame(const std::vector<Vector3>& a, const std::vector<Vector3>& b)
    {
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].x, b[i].x) << i;
            EXPECT_EQ(a[i].y, b[i].y) << i;
            EXPECT_EQ(a[i].z, b[i].z) << i;
        }
    }

    struct View {
        Vector3 eye, centre, up;
    };
    View view() const { return {effect.camera->eye, effect.camera->centre, effect.camera->up}; }
    static void expectView(const View& v, Vector3 eye, Vector3 centre)
    {
        EXPECT_EQ(v.eye.x, eye.x);
        EXPECT_EQ(v.eye.y, eye.y);
        EXPECT_EQ(v.eye.z, eye.z);
        EXPECT_EQ(v.centre.x, centre.x);
        EXPECT_EQ(v.centre.y, centre.y);
        EXPECT_NEAR(v.centre.z, centre.z, 0.01);
        EXPECT_EQ(v.up.x, 0);
        EXPECT_EQ(v.up.y, 1);
        EXPECT_EQ(v.up.z, 0);
    }

    BlobFlyEffect effect;
};

TEST_F(BlobFly, ShapeIsRebuiltFromTheLoadedMeshEveryFrame)
{
    const std::vector<Vector3> source = copy(effect.blobSource->vertices.data());
    effect.render(kStart + 3000, 16, false);
    const std::vector<Vector3> rest = copy(effect.blob->restPose());
    const std::vector<Vector3> posed = copy(effect.blob->vertices.data());
    // Each rest vertex is its source vertex scaled by one factor near 0.8.
    for (size_t i = 0; i < source.size(); ++i) {
        const float k = rest[i].x / source[i].x;
        EXPECT_NEAR(rest[i].y / source[i].y, k, 1e-5);
        EXPECT_NEAR(rest[i].z / source[i].z, k, 1e-5);
        EXPECT_GT(k, 0.2f);
        EXPECT_LT(k, 1.4f);
    }

    for (uint32_t t : {kStart + 3016, kStart + 5000, kStart + 7000})
        effect.render(t, 16, false);
    effect.render(kStart + 3000, 16, false);
    expectSame(copy(effect.blob->restPose()), rest);
    expectSame(copy(effect.blob->vertices.data()), posed);
    expectSame(copy(effect.blobSource->vertices.data()), source);
}

TEST_F(BlobFly, CameraFollowsItsThreeBranchesAndKeepsItsViewAtTheExactBounds)
{
    struct Step {
        uint32_t t;
        Vector3 eye, centre; // the view after the frame
        Rgb corner;          // drawn over a frame of 255s
    };
    const Rgb white{255, 255, 255};
    const Step steps[] = {
        {kStart + 250, {1000, 1000, 50}, {0, 0, 3500}, white},  // target coming in from 4500; added
        {kStart + 1000, {1000, 1000, 50}, {0, 0, 3500}, white}, // view kept, no background
        {kStart + 3000, {1000, 1000, 50}, {0, 0, 500}, kBackground},
        {kEnd - 1000, {1000, 1000, 50}, {0, 0, 500}, white},    // view kept, no background
        {kEnd - 250, {1000, 1000, 50}, {0, 0, 3500}, {8, 15, 23}}, // going back out; cleared first
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.t);
        fillFrame(1, 1, 1);
        effect.render(s.t, 16, false);
        expectView(view(), s.eye, s.centre);
        // The corner lies outside the blob in every one of these views.
        EXPECT_TRUE(near(pixel(0, 0), s.corner)) << pixel(0, 0);
    }
    // The blob is drawn at the exact bounds too, with the kept view.
    effect.render(kStart + 3000, 16, false);
    fillFrame(0, 0, 0);
    effect.render(kEnd - 1000, 16, false);
    EXPECT_GT(countPixels(readFrame(), isBlob), 0);
}

TEST_F(BlobFly, FirstFrameAtExactlyStartPlus1000LooksWithTheFadeInsFirstView)
{
    effect.render(kStart + 1000, 16, false);
    expectView(view(), {1000, 1000, 50}, {0, 0, 4500});
}

TEST_F(BlobFly, FlashMovesTheMainPhasesEyeTo500ForGood)
{
    struct Step {
        uint32_t t;
        bool flash;
        float eyeX;      // class-wide, after the frame
        float cameraX;   // the eye the frame looked from
    };
    const Step steps[] = {
        {kStart + 500, true, 1000, 1000}, // the fades do not read the flash
        {kEnd - 500, true, 1000, 1000},
        {kStart + 2000, false, 1000, 1000},
        {kStart + 2016, true, 500, 500},
        {kStart + 2032, false, 500, 500},
        {kEnd - 500, false, 500, 1000}, // the fade-out has its own eye
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.t);
        effect.render(s.t, 16, s.flash);
        EXPECT_EQ(BlobFlyEffect::eyeX, s.eyeX);
        EXPECT_EQ(effect.camera->eye.x, s.cameraX);
    }
}

TEST_F(BlobFly, BlobShowsInTheMainPhaseOverTheBackground)
{
    effect.render(kStart + 3000, 16, false);
    const Bytes frame = readFrame();
    EXPECT_GT(countPixels(frame, isBlob), 0);
    EXPECT_GT(countPixels(frame, [](Rgb c) { return near(c, kBackground); }), kSize * kSize / 2);
}

} // namespace

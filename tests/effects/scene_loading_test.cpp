// Loading the hair, twist, beam, blob and torus scenes: each fails without
// the 3DS objects it asks for (and the driver then stops the show), is
// destroyed cleanly however far its load got, leaves the class-wide values
// as they were, and has its row in the show's table with its own window.

#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "effects/beam_effect.h"
#include "effects/blob_fly_effect.h"
#include "effects/effect_list.h"
#include "effects/hair_vortex_effect.h"
#include "effects/torus_effect.h"
#include "effects/twist_effect.h"
#include "platform/testing/test_backends.h"
#include "shell/display_window.h"
#include "shell/driver_state.h"
#include "shell/setup_dialog.h"
#include "tests/effects/effect_test_support.h"

using namespace effecttest;

namespace {

struct Scene {
    const char* name;
    std::unique_ptr<Effect> (*create)();
    int window; // index into effectWindows
    const char* meshFile;
    std::vector<std::string> objects;
};

template <class E>
std::unique_ptr<Effect> create()
{
    return std::make_unique<E>();
}

const Scene kScenes[] = {
    {"HairVortexEffect", create<HairVortexEffect>, 2, "3ds/hair3.3ds", {"Cylinder05"}},
    {"TwistEffect", create<TwistEffect>, 3, "3ds/twist.3ds", {"Cylinder01", "Cylinder02", "Cylinder03"}},
    {"BeamEffect", create<BeamEffect>, 4, "3ds/beam2.3ds", {"Sphere01"}},
    {"BlobFlyEffect", create<BlobFlyEffect>, 5, "3ds/blob.3ds", {"Blob01"}},
    {"TorusEffect", create<TorusEffect>, 6, "3ds/torus.3ds", {"Torus01"}},
};

// The scenes' 3DS files with every object they ask for, except `missing`,
// which is stored under another name. Pictures are left out: a missing
// picture leaves an empty texture and the load goes on.
std::vector<Member> meshFiles(const std::string& missing = "")
{
    std::vector<Member> members;
    for (const Scene& scene : kScenes) {
        std::vector<Bytes> objects;
        for (const std::string& name : scene.objects)
            objects.push_back(cardObject(name == missing ? "Other" : name));
        members.push_back(threeDsMember(scene.meshFile, objects));
    }
    return members;
}

class SceneLoading : public EffectTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(openContext(64, 48)); }

    bool loads(const Scene& scene)
    {
        // Destroyed on return, also after a load that stopped half way.
        const std::unique_ptr<Effect> effect = scene.create();
        const EffectWindow window = effectWindows[scene.window];
        return effect->load(64, 48, window.startMs, window.endMs);
    }
};

TEST_F(SceneLoading, EachSceneFailsWithoutAnyOfItsObjects)
{
    for (const Scene& scene : kScenes) {
        SCOPED_TRACE(scene.name);
        ASSERT_NO_FATAL_FAILURE(useArchive(meshFiles()));
        EXPECT_TRUE(loads(scene));
        for (const std::string& object : scene.objects) {
            SCOPED_TRACE(object);
            ASSERT_NO_FATAL_FAILURE(useArchive(meshFiles(object)));
            EXPECT_FALSE(loads(scene));
        }
        ASSERT_NO_FATAL_FAILURE(useArchive({}));
        EXPECT_FALSE(loads(scene));
    }
}

TEST_F(SceneLoading, LoadLeavesTheClassWideValuesAsTheyWere)
{
    ASSERT_NO_FATAL_FAILURE(useArchive(meshFiles()));
    HairVortexEffect::cameraDepth = -77;
    TwistEffect::cameraRadius = 333;
    TwistEffect::bandCount = 5;
    TwistEffect::bandDivisor = 6;
    TwistEffect::bandsSet = true;
    BlobFlyEffect::eyeX = 777;
    for (const Scene& scene : kScenes)
        EXPECT_TRUE(loads(scene)) << scene.name;
    EXPECT_EQ(HairVortexEffect::cameraDepth, -77);
    EXPECT_EQ(TwistEffect::cameraRadius, 333);
    EXPECT_EQ(TwistEffect::bandCount, 5);
    EXPECT_EQ(TwistEffect::bandDivisor, 6);
    EXPECT_TRUE(TwistEffect::bandsSet);
    EXPECT_EQ(BlobFlyEffect::eyeX, 777);
}

// The driver's loading path with these scenes; the GL context is the test's,
// the window system and dialog are the recording ones.
std::vector<Effect*> created;
EffectList createScenes()
{
    EffectList effects;
    for (const Scene& scene : kScenes) {
        effects.push_back({scene.create(), effectWindows[scene.window]});
        created.push_back(effects.back().effect.get());
    }
    return effects;
}

TEST_F(SceneLoading, DriverStopsWithErrorLoadingEffectWhenTheBlobIsMissing)
{
    ASSERT_NO_FATAL_FAILURE(useArchive(meshFiles("Blob01")));
    using namespace platform::testing;
    RecordingDisplay display;
    RecordingWindowSystem windows;
    RecordingMessageBoxes boxes;
    FakeClock clock(0, 1);
    ScriptedDialogHost dialog;
    dialog.steps = {{ScriptedDialogHost::Step::Click, kSetupDefaultMode},
                    {ScriptedDialogHost::Step::Click, kSetupWindowed},
                    {ScriptedDialogHost::Step::Click, kSetupNoSound},
                    {ScriptedDialogHost::Step::Enter}};
    driverState().reset();

    created.clear();
    EXPECT_EQ(runDemo(createScenes), 0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Error loading effect!");
    EXPECT_EQ(boxes.boxes[0].caption, "Error!");
    EXPECT_EQ(windows.count("destroyWindow"), 1);
    // The loading screen reached the blob (hair, twist, beam, blob: four steps)
    // and the show never started.
    EXPECT_EQ(windows.presents, 4);
    // The driver leaves the effects on this path.
    for (Effect* effect : created)
        delete effect;
    created.clear();
}

TEST_F(SceneLoading, ShowTableHasTheScenesInOrderWithTheirWindows)
{
    std::vector<const EffectRow*> rows;
    for (const EffectRow& row : showEffectRows())
        for (const Scene& scene : kScenes)
            if (std::strcmp(row.name, scene.name) == 0) {
                rows.push_back(&row);
                EXPECT_EQ(row.window.startMs, effectWindows[scene.window].startMs) << row.name;
                EXPECT_EQ(row.window.endMs, effectWindows[scene.window].endMs) << row.name;
                const std::unique_ptr<Effect> fromRow = row.create();
                const std::unique_ptr<Effect> expected = scene.create();
                const Effect& a = *fromRow;
                const Effect& b = *expected;
                EXPECT_EQ(typeid(a), typeid(b)) << row.name;
            }
    ASSERT_EQ(rows.size(), std::size(kScenes));
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_STREQ(rows[i]->name, kScenes[i].name);
}

} // namespace

// The display window on the real platform (SDL2, Mesa) with read-back pixels.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>

#include "platform/testing/test_backends.h"
#include "shell/demo_driver.h"
#include "shell/display_window.h"
#include "shell/setup_dialog.h"

namespace {

using namespace platform::testing;
using Step = ScriptedDialogHost::Step;

std::array<GLubyte, 3> pixelAt(int x, int y)
{
    std::array<GLubyte, 3> rgb{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

constexpr std::array<GLubyte, 3> kRed{255, 0, 0};
constexpr std::array<GLubyte, 3> kWhite{255, 255, 255};

TEST(DisplayWindowGl, ShownFrameStaysInTheBufferAndPresentKeepsTheShowsState)
{
    ASSERT_TRUE(createDisplayWindow(160, 120, 70, 32, false));
    glClearColor(1, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(10, 10, 20, 20);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);

    presentFrame();
    presentFrame();

    // Copy semantics: what was shown is what the next frame draws over.
    EXPECT_EQ(pixelAt(0, 0), kRed);
    EXPECT_EQ(pixelAt(159, 119), kRed);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 10);
    EXPECT_EQ(box[2], 20);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 160);
    EXPECT_EQ(viewport[3], 120);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    destroyDisplayWindow();
}

// Draws red over the frame every time, after noting what the frame held.
class Painter final : public Effect {
public:
    void render(uint32_t t, uint32_t, bool flash) override
    {
        seen.push_back({t, flash, pixelAt(5, 5)});
        glDisable(GL_SCISSOR_TEST);
        glClearColor(1, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
    }
    struct Seen {
        uint32_t t;
        bool flash;
        std::array<GLubyte, 3> rgb;
    };
    static inline std::vector<Seen> seen;
};

EffectList onePainter()
{
    // The frames below run from 17990 on, inside the box-sphere's window.
    EffectList effects;
    effects.push_back({std::make_unique<Painter>(), effectWindows[1]});
    return effects;
}

TEST(DisplayWindowGl, WhiteFlashReachesTheNextFrame)
{
    driverState().reset();
    Painter::seen.clear();
    ScriptedDialogHost dialog;
    dialog.steps = {{Step::Click, kSetupWindowed}, {Step::Click, kSetupDefaultMode}, {Step::Click, kSetupNoSound}, {Step::Enter}};
    FakeClock clock;
    uint32_t read = 0;
    clock.next = [&read]() -> uint32_t {
        ++read;
        if (read <= 2)
            return 0;          // start and the first t
        if (read <= 3)
            return 18000;      // one frame at the flash start: no flash yet
        if (read <= 3 + 10)
            return 18000 + (read - 3); // ten frames after it: the 8th flashes
        return 172000;
    };
    runDemo(onePainter);

    ASSERT_EQ(Painter::seen.size(), 11u);
    // The driver clears the buffer once before the first frame.
    EXPECT_EQ(Painter::seen[0].rgb, (std::array<GLubyte, 3>{0, 0, 0}));
    for (size_t i = 1; i < Painter::seen.size(); ++i) {
        const auto& s = Painter::seen[i];
        const bool afterFlash = s.t == 18009;
        EXPECT_EQ(s.flash, afterFlash) << s.t;
        // The painter's own red from the frame before, or the white the driver put over it.
        EXPECT_EQ(s.rgb, afterFlash ? kWhite : kRed) << s.t;
    }
}

} // namespace

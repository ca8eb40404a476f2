// The display window on the real platform (SDL2 or Win32, Mesa) with
// read-back pixels, and the window system it stands on.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>

#include "platform/platform.h"
#include "platform/testing/test_backends.h"
#include "platform/window.h"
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

// The system's window system, as a window procedure sees it.
class WindowSystemGl : public ::testing::Test {
protected:
    static constexpr const char* kClass = "WindowSystemTest";

    void TearDown() override { windows.unregisterClass(kClass); }

    // Records every message; Create makes the GL context, or destroys the
    // window when failCreate is set.
    static long proc(platform::WindowHandle window, const platform::Message& message)
    {
        seen.push_back(message);
        if (message.kind == platform::MessageKind::Create) {
            if (failCreate)
                platform::windowSystem().destroyWindow(window);
            else
                context = platform::windowSystem().createGlContext(window, platform::PixelFormat{});
        }
        return 7;
    }

    static platform::WindowRequest request(const char* className = kClass, int width = 64)
    {
        platform::WindowRequest r;
        r.className = className;
        r.title = "window system test";
        r.width = width;
        r.height = 48;
        return r;
    }

    static std::vector<platform::MessageKind> kinds()
    {
        std::vector<platform::MessageKind> out;
        for (const platform::Message& m : seen)
            out.push_back(m.kind);
        return out;
    }

    platform::WindowSystem& windows = platform::windowSystem();
    static inline std::vector<platform::Message> seen;
    static inline bool failCreate = false;
    static inline platform::GlContext context = nullptr;
};

using Kinds = std::vector<platform::MessageKind>;
using platform::MessageKind;

TEST_F(WindowSystemGl, AClassIsRegisteredOnceAndAWindowNeedsOneAndASize)
{
    ASSERT_TRUE(windows.registerClass(kClass, proc));
    EXPECT_FALSE(windows.registerClass(kClass, proc));
    seen.clear();
    EXPECT_EQ(windows.createWindow(request("NoSuchClass")), nullptr);
    EXPECT_EQ(windows.createWindow(request(kClass, 0)), nullptr);
    EXPECT_TRUE(seen.empty());
    windows.unregisterClass(kClass);
    EXPECT_EQ(windows.createWindow(request()), nullptr);
    EXPECT_TRUE(windows.registerClass(kClass, proc));
}

TEST_F(WindowSystemGl, AWindowDestroyedDuringCreateIsNoWindowAndTheNextOneWorks)
{
    ASSERT_TRUE(windows.registerClass(kClass, proc));
    seen.clear();
    failCreate = true;
    EXPECT_EQ(windows.createWindow(request()), nullptr);
    failCreate = false;
    EXPECT_EQ(kinds(), (Kinds{MessageKind::Create, MessageKind::Destroy}));
    // Nothing of it reaches a procedure any more.
    EXPECT_EQ(windows.dispatchMessage({MessageKind::KeyDown, 'A'}), 0);

    seen.clear();
    context = nullptr;
    platform::WindowHandle window = windows.createWindow(request());
    ASSERT_NE(window, nullptr);
    EXPECT_NE(context, nullptr);
    EXPECT_EQ(kinds(), (Kinds{MessageKind::Create}));
    windows.destroyWindow(window);
}

TEST_F(WindowSystemGl, MessagesGoToTheShowWindowUntilItIsDestroyed)
{
    ASSERT_TRUE(windows.registerClass(kClass, proc));
    platform::WindowHandle window = windows.createWindow(request());
    ASSERT_NE(window, nullptr);
    seen.clear();

    EXPECT_EQ(windows.dispatchMessage({MessageKind::KeyDown, 'A'}), 7);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].key, 'A');

    // Quit is queued behind whatever the system has for the window, and is
    // never dispatched.
    windows.postQuitMessage();
    EXPECT_TRUE(windows.peekMessage());
    platform::Message message{MessageKind::KeyUp, -1};
    while (windows.getMessage(message)) {
    }
    EXPECT_EQ(message.kind, MessageKind::Quit);
    seen.clear();
    EXPECT_EQ(windows.dispatchMessage(message), 0);
    EXPECT_TRUE(seen.empty());

    windows.destroyWindow(window);
    EXPECT_EQ(kinds(), (Kinds{MessageKind::Destroy}));
    EXPECT_EQ(windows.dispatchMessage({MessageKind::KeyDown, 'A'}), 0);
    EXPECT_EQ(seen.size(), 1u);
}

// Last in this file: the platform is closed afterwards.
TEST_F(WindowSystemGl, ShutdownTakesDownAWindowLeftUpWithoutItsProcedure)
{
    ASSERT_TRUE(windows.registerClass(kClass, proc));
    ASSERT_NE(windows.createWindow(request()), nullptr);
    ASSERT_NE(context, nullptr);
    seen.clear();
    platform::shutdown();
    platform::shutdown();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(windows.dispatchMessage({MessageKind::KeyDown, 'A'}), 0);
}

} // namespace

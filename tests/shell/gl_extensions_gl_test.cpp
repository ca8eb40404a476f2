// The start-up check of the multitexture and compiled-vertex-array entry points.

#include <gtest/gtest.h>

#include <string>

#include "platform/gl_extensions.h"
#include "platform/gl_procs.h"
#include "platform/offscreen_context.h"
#include "platform/testing/test_backends.h"

namespace {

using platform::testing::RecordingMessageBoxes;

// Only this function's address matters: allBut hands it out for every name it accepts, so each
// accepted lookup comes back non-null.
void someEntryPoint() {}

// The one name allBut refuses. Since it is a std::string, the incoming const char* is compared by
// content, not by pointer.
std::string missingName;

// Has every entry point except missingName.
platform::GlProc allBut(const char* name) { return name == missingName ? nullptr : &someEntryPoint; }

// Installs allBut for the guard's scope and clears the override with nullptr in the destructor.
// That reset also runs when an ASSERT leaves a loop iteration early, so the next case starts
// clean.
struct LookupGuard {
    explicit LookupGuard(const char* missing)
    {
        missingName = missing;
        platform::useGlProcLookup(allBut);
    }
    ~LookupGuard() { platform::useGlProcLookup(nullptr); }
};

// No lookup is installed here, so loadGlExtensions resolves its names through the live offscreen
// Mesa context.
TEST(GlExtensions, MesaHasAllEightEntryPoints)
{
    platform::OffscreenContext context;
    ASSERT_TRUE(context.open(16, 16));
    RecordingMessageBoxes boxes;
    EXPECT_TRUE(loadGlExtensions());
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_NE(glext::activeTextureARB, nullptr);
    EXPECT_NE(glext::clientActiveTextureARB, nullptr);
    EXPECT_NE(glext::multiTexCoord4fARB, nullptr);
    EXPECT_NE(glext::lockArraysEXT, nullptr);
    EXPECT_NE(glext::unlockArraysEXT, nullptr);
    // The pointer drives the real unit switch.
    glext::activeTextureARB(GL_TEXTURE1_ARB);
    // Reading the active unit back shows the stored pointer reached the driver. Switching back to
    // unit 0 afterwards leaves later GL work where it began.
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &unit);
    EXPECT_EQ(unit, GL_TEXTURE1_ARB);
    glext::activeTextureARB(GL_TEXTURE0_ARB);
}

TEST(GlExtensions, EachMultitextureEntryPointIsRequiredAndLockArraysAreNot)
{
    struct Case {
        const char* missing;
        bool passes;
    };
    // Six names are required and two are optional: a missing lock or unlock still passes, while
    // any missing multitexture name fails with one unowned error box.
    const Case cases[] = {
        {"glUnlockArraysEXT", true},      {"glLockArraysEXT", true},
        {"glMultiTexCoord1fARB", false},  {"glMultiTexCoord2fARB", false},
        {"glMultiTexCoord3fARB", false},  {"glMultiTexCoord4fARB", false},
        {"glActiveTextureARB", false},    {"glClientActiveTextureARB", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        // Declared inside the loop, so each case installs its own missing name and uninstalls it
        // before the next.
        LookupGuard lookup(c.missing);
        RecordingMessageBoxes boxes;
        EXPECT_EQ(loadGlExtensions(), c.passes);
        if (c.passes) {
            EXPECT_TRUE(boxes.boxes.empty());
            continue;
        }
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "Your OpenGL does not support either multitexturing or lockarray.");
        EXPECT_EQ(boxes.boxes[0].caption, "OpenGL Setup Error!");
        EXPECT_FALSE(boxes.boxes[0].owned);
    }
    // Without compiled vertex arrays the pointer is stored as found: null.
    LookupGuard lookup("glLockArraysEXT");
    // The check passes without glLockArraysEXT, yet the null it found is stored while the unlock
    // pointer keeps the fake address.
    EXPECT_TRUE(loadGlExtensions());
    EXPECT_EQ(glext::lockArraysEXT, nullptr);
    EXPECT_NE(glext::unlockArraysEXT, nullptr);
}

} // namespace

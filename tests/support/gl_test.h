#pragma once
// The base of the GL fixtures: a current offscreen context on real Mesa of the
// size the fixture asks for, and the read-back helpers they share. It sets no
// GL state of its own: each fixture starts from the state it names (the
// driver's start-up, identity matrices, ...), since that state is what the
// tests check.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cstdint>

#include "platform/offscreen_context.h"

namespace test_support {

class GlTest : public ::testing::Test {
protected:
    // Opens the context and makes it current; fails the test when none can be had.
    void openContext(int width, int height)
    {
        ASSERT_TRUE(context.open(width, height)) << "no GL context of " << width << " x " << height;
    }
    void TearDown() override { context.close(); }

    // The RGB of one pixel of the frame (x, y from the bottom left).
    static std::array<int, 3> pixel(int x, int y)
    {
        uint8_t rgba[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

    static int integer(GLenum name)
    {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }

    platform::OffscreenContext context;
};

} // namespace test_support

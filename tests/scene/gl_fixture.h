#pragma once
// A 64 x 64 offscreen GL context on real Mesa, with the extension entry
// points loaded, identity matrices and a black frame; read-back and feedback
// helpers (feedback itself is in gl_feedback.h, shared with the scene tests of
// the effects).

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "image/image_texture.h"
#include "platform/gl_extensions.h"
#include "tests/scene/gl_feedback.h"
#include "tests/support/gl_test.h"

class GlTest : public test_support::GlTest {
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openContext(kSize, kSize));
        ASSERT_TRUE(loadGlExtensions());
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // A 2 x 2 texture of one colour.
    std::unique_ptr<ImageTexture> solidTexture(uint8_t r, uint8_t g, uint8_t b)
    {
        auto texture = std::make_unique<ImageTexture>();
        const uint8_t pixels[12] = {r, g, b, r, g, b, r, g, b, r, g, b};
        texture->uploadRgb(pixels, 2, 2);
        return texture;
    }

    static int stackDepth() { return integer(GL_MODELVIEW_STACK_DEPTH); }

public:
    using FeedbackVertex = glfeedback::FeedbackVertex;
    using Primitive = glfeedback::Primitive;

protected:
    std::vector<Primitive> feedback(const std::function<void()>& draw)
    {
        GLint count = 0;
        std::vector<Primitive> out = glfeedback::capture(draw, &count);
        EXPECT_GE(count, 0) << "feedback buffer overflow";
        return out;
    }
};

#pragma once
// A 64 x 64 offscreen GL context on real Mesa, with the extension entry
// points loaded, identity matrices and a black frame; read-back and feedback
// helpers.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "image/image_texture.h"
#include "platform/offscreen_context.h"
#include "shell/gl_extensions.h"

class GlTest : public ::testing::Test {
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        ASSERT_TRUE(context.open(kSize, kSize));
        ASSERT_TRUE(loadGlExtensions());
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    std::array<int, 3> pixel(int x, int y)
    {
        uint8_t rgba[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

    // A 2 x 2 texture of one colour.
    std::unique_ptr<ImageTexture> solidTexture(uint8_t r, uint8_t g, uint8_t b)
    {
        auto texture = std::make_unique<ImageTexture>();
        const uint8_t pixels[12] = {r, g, b, r, g, b, r, g, b, r, g, b};
        texture->uploadRgb(pixels, 2, 2);
        return texture;
    }

    static int integer(GLenum name)
    {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }

    static int stackDepth() { return integer(GL_MODELVIEW_STACK_DEPTH); }

public:
    // One primitive as feedback reports it: window coordinates, colour and
    // texture coordinates of each vertex.
    struct FeedbackVertex {
        float x, y, z;
        float r, g, b, a;
        float s, t;
    };
    struct Primitive {
        GLenum token; // GL_POLYGON_TOKEN, GL_LINE_TOKEN (or its reset form), ...
        std::vector<FeedbackVertex> vertices;
    };

protected:
    std::vector<Primitive> feedback(const std::function<void()>& draw)
    {
        std::vector<GLfloat> buffer(1 << 16);
        glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
        glRenderMode(GL_FEEDBACK);
        draw();
        const GLint count = glRenderMode(GL_RENDER);
        EXPECT_GE(count, 0) << "feedback buffer overflow";
        std::vector<Primitive> out;
        auto vertexAt = [&](GLint& i) {
            FeedbackVertex v{buffer[i], buffer[i + 1], buffer[i + 2], buffer[i + 3], buffer[i + 4],
                             buffer[i + 5], buffer[i + 6], buffer[i + 7], buffer[i + 8]};
            i += 11; // x y z, r g b a, s t r q
            return v;
        };
        for (GLint i = 0; i < count;) {
            const GLenum token = GLenum(buffer[i++]);
            Primitive p{token, {}};
            int vertices = 0;
            if (token == GL_POLYGON_TOKEN)
                vertices = int(buffer[i++]);
            else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN)
                vertices = 2;
            else if (token == GL_POINT_TOKEN)
                vertices = 1;
            else if (token == GL_PASS_THROUGH_TOKEN) {
                ++i;
                continue;
            }
            for (int k = 0; k < vertices; ++k)
                p.vertices.push_back(vertexAt(i));
            out.push_back(p);
        }
        return out;
    }

    platform::OffscreenContext context;
};

#pragma once
// GL feedback mode as a test oracle: what a draw would rasterize, as window
// coordinates, colours and texture coordinates per vertex, after transform,
// clipping and culling. Needs a current GL context.

#include <GL/gl.h>

#include <functional>
#include <vector>

namespace glfeedback {

// One vertex as feedback reports it (GL_3D_COLOR_TEXTURE).
struct FeedbackVertex {
    float x, y, z;    // window coordinates (pixels; z in the depth range)
    float r, g, b, a; // colour
    float s, t;       // texture coordinates
};

struct Primitive {
    GLenum token; // GL_POLYGON_TOKEN, GL_LINE_TOKEN (or its reset form), ...
    std::vector<FeedbackVertex> vertices;
};

// Runs draw in feedback mode and returns the primitives it produced, in order.
// Pass-through markers are dropped; an overflow of the buffer fails the caller
// through the negative count (checked by the caller's expectations).
inline std::vector<Primitive> capture(const std::function<void()>& draw, GLint* countOut = nullptr)
{
    std::vector<GLfloat> buffer(1 << 18);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint count = glRenderMode(GL_RENDER);
    if (countOut)
        *countOut = count;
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
        else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
                 token == GL_COPY_PIXEL_TOKEN)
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

} // namespace glfeedback

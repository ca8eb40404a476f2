#pragma once
// One OpenGL 2D texture, and the three ways the show draws a texture as a flat
// square facing the viewer in a projection of its own.
//
// GL state: none of the drawing operations switches texturing, depth testing
// or lighting; they rely on GL_TEXTURE_2D having been enabled once by the
// driver and on the GL_MODULATE environment the uploads leave, so the current
// colour tints the image. After each of them:
//   - the viewport is (0, 0, width, height);
//   - the projection matrix holds a 90-degree perspective with aspect
//     width / height in integer division (1 when that is 0), near 0.1, far 10;
//   - the matrix mode is GL_MODELVIEW and the model-view matrix is the identity;
//   - no texture is bound.
// drawOverlay also leaves the current colour (1, 1, 1, alpha) and the blend
// function (GL_SRC_ALPHA, GL_ONE), with blending disabled.

#include <cstdint>

class Texture {
public:
    // Generates the texture name; needs a current GL context.
    Texture();
    // Makes no GL call: owners are destroyed after the context has gone, and
    // the name is not deleted.
    virtual ~Texture() = default;

    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    void bind();
    void unbind();

    // The texture stretched over the whole window at depth 0: texture row 0 at
    // the top, column 0 at the left. A positive depth brings the square closer
    // (it overflows the window), a negative one moves it away (it shrinks
    // towards the centre). Drawn with the current colour.
    void drawScreenQuad(int width, int height, float depth);

    // A 2 x 2 square centred on (x, y, z) in eye space, drawn with the current colour.
    void drawQuadAt(float x, float y, float z, int width, int height);

    // drawScreenQuad added onto the frame, scaled by alpha (0 leaves the frame
    // as it was, 1 adds the image at full brightness).
    void drawOverlay(int width, int height, float depth, float alpha);

    uint32_t name = 0; // the GL texture name

private:
    void setUpScreenSpace(int width, int height);
    void drawSquare(float depth);
};

#include "effects/hexagon_effect.h"

#include <GL/gl.h>

bool HexagonEffect::load(int width, int height, uint32_t startMs, uint32_t endMs)
{
    Effect::load(width, height, startMs, endMs);
    tilePositionA.set(2.0f, -0.75f, -1.0f);
    tilePositionB.set(4.0f, -0.75f, -1.0f);
    hexagons = std::make_unique<TgaTexture>("data/sexkanter.tga");
    return true;
}

void HexagonEffect::render(uint32_t t, uint32_t dt, bool /*flash*/)
{
    const float s = dt * kScrollRate;
    // The test uses the positions before this frame's move.
    if (t < endMs - 5000) {
        if (tilePositionA.x < kLeftLimit)
            tilePositionA.x = kRightEntry;
        if (tilePositionB.x < kLeftLimit)
            tilePositionB.x = kRightEntry;
    }
    tilePositionA.x -= s;
    tilePositionB.x -= s;

    // Only texels whose alpha (times the current colour's) is below one half.
    glAlphaFunc(GL_LESS, 0.5f);
    glEnable(GL_ALPHA_TEST);
    hexagons->drawQuadAt(tilePositionA.x, tilePositionA.y, tilePositionA.z, width, height);
    hexagons->drawQuadAt(tilePositionB.x, tilePositionB.y, tilePositionB.z, width, height);
    glDisable(GL_ALPHA_TEST);
}

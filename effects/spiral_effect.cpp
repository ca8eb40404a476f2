#include "effects/spiral_effect.h"

#include <GL/gl.h>

#include <cmath>

float SpiralEffect::creditsOffset = kCreditsHidden;

bool SpiralEffect::load(int width, int height, uint32_t startMs, uint32_t endMs)
{
    Effect::load(width, height, startMs, endMs);
    background = std::make_unique<JpegTexture>("data/spiral_back.jpg");
    credits = std::make_unique<TgaTexture>("data/credits.tga");
    flare = std::make_unique<JpegTexture>("data/start_flare.jpg");
    flarePoints = std::make_unique<FlarePoint[]>(kFlarePairs);
    for (int i = 0; i < kFlarePairs; ++i)
        flarePoints[i] = {0.5f * float(i), 0.0f, -10.0f};
    return true;
}

void SpiralEffect::render(uint32_t t, uint32_t dt, bool /*flash*/)
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (t <= startMs + 1000) {
        // Fade-in: the background alone.
        background->drawOverlay(width, height, 0, float((t - startMs) * kFadeRate));
    } else if (t > endMs - 1000) {
        // Fade-out: the background and the flares (no wrap-around), no credits.
        background->drawOverlay(width, height, 0, float((endMs - t) * kFadeRate));
        drawFlares(t, dt, false);
    } else {
        // Each test comes before its step, so the offset may pass
        // kCreditsShown or kCreditsHidden by one step and then stays.
        if (t <= startMs + 4000 && creditsOffset < kCreditsShown)
            creditsOffset += dt * kCreditsSpeed;
        if (t > endMs - 4000 && creditsOffset > kCreditsHidden)
            creditsOffset -= dt * kCreditsSpeed;
        background->drawScreenQuad(width, height, 0);
        drawFlares(t, dt, true);
        // The colour is still (1, 1, 1, 0.75) from the flares: it scales the
        // credits' alpha before the test.
        glAlphaFunc(GL_GREATER, 0.5f);
        glEnable(GL_ALPHA_TEST);
        credits->drawQuadAt(0, creditsOffset, -1, width, height);
        glDisable(GL_ALPHA_TEST);
    }
}

void SpiralEffect::drawFlares(uint32_t t, uint32_t dt, bool mainBranch)
{
    const float step = t > 100 ? float(dt * kFlareSpeed) : 0.0f;
    const float p = float(t * kPhaseRate);
    const float a = 2 * p;
    const float b = 0.5f * p;

    glEnable(GL_BLEND);
    glColor4f(1, 1, 1, 0.75f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    for (int i = 0; i < kFlarePairs; ++i) {
        float& x = flarePoints[i].x;
        // The two flares of a pair trace one curve with the phase speeds swapped.
        const float fi = float(i);
        flare->drawQuadAt(x, float(std::cos(double(a + fi))), float(std::sin(double(b + fi)) - 4), width, height);
        flare->drawQuadAt(x, float(std::cos(double(b + fi))), float(std::sin(double(a + fi)) - 4), width, height);
        x -= step;
        if (mainBranch && x < -5)
            x = 5;
    }
    if (mainBranch)
        glDisable(GL_BLEND);
}

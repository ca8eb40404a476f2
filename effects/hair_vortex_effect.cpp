/*
 * load copies the model's cylinder into a DeformMesh with the hair and glow textures. After the
 * fade-in, render clears, steps the static cameraDepth, and then either fades the background out
 * or draws the background and the re-deformed, re-lit hair. cameraDepth is shared by all
 * instances. render must follow a load that returned true.
 */
#include "effects/hair_vortex_effect.h"

#include <GL/gl.h>

#include <cmath>

float HairVortexEffect::cameraDepth = kRestDepth;

bool HairVortexEffect::load(int width, int height, uint32_t startMs, uint32_t endMs)
{
    Effect::load(width, height, startMs, endMs);
    model = std::make_unique<Model>();
    model->load("3ds/hair3.3ds", {kObjectName});
    const Mesh* cylinder = model->find(kObjectName);
    if (!cylinder)
        return false;
    hair = std::make_unique<DeformMesh>(*cylinder);

    camera = std::make_unique<Camera>();
    camera->enableDepthTest();
    camera->setViewport(float(width), float(height));
    camera->setFov(60);
    camera->setFar(4000);
    camera->setLookAt(0, 0, kRestDepth, 0, 0, 0, 0, 1, 0);

    // Textured with EnvMapped: one pass, hair on unit 0 times the glow on unit 1.
    hairTexture = std::make_unique<JpegTexture>("data/hair.jpg");
    flare = std::make_unique<JpegTexture>("data/start_flare.jpg");
    hairFlags = RenderFlags::create({RenderFlags::Textured, RenderFlags::EnvMapped}, hairTexture.get(), flare.get());
    hair->setRenderFlags(hairFlags.get());

    background = std::make_unique<JpegTexture>("data/vortex_back.jpg");
    // Set once; render never moves the hair.
    hair->setPosition(-15, 15, 0);
    return true;
}

void HairVortexEffect::render(uint32_t t, uint32_t, bool flash)
{
    // Returns before the flash test, so a flash during the fade-in is lost.
    if (t <= startMs + 1000) {
        background->drawOverlay(width, height, 0, float((t - startMs) * kFadeInRate));
        return;
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Before the fade-out test, so a flash in the last second still counts.
    if (flash)
        cameraDepth = kFlashDepth;
    else if (cameraDepth > kRestDepth)
        cameraDepth -= kDepthStep;

    if (t >= endMs - 1000) {
        background->drawOverlay(width, height, 0, float((endMs - t) * kFadeOutRate));
        return;
    }

    background->drawScreenQuad(width, height, 0);
    const float p = float(t * kPhaseRate);
    // Deformed with last frame's phase, then this frame's phase is set.
    hair->deform();
    hair->setPhase(Vector3(float(std::sin(double(p)) * 10), float(std::cos(double(p * 0.33333334f)) * 15),
                           float(std::sin(double(p * 0.25f)) * 10)));
    // The eye swings up to 500 either side in x and 100 in y at z = cameraDepth, always looking at
    // the origin.
    camera->setLookAt(float(std::sin(double(p)) * 500), float(std::cos(double(p)) * 100), cameraDepth, 0, 0, 0, 0,
                      1, 0);
    camera->begin();
    // After deform, so the normals match this frame's vertices.
    hair->computeNormals();
    hair->draw();
    camera->end();
}

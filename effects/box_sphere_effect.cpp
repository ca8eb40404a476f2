/*
 * load builds the sphere, the textures and a table of trail depths. render steps two static
 * counters, cameraDepth and firstCopy, then draws the background and the additive trail. The
 * statics are shared by every instance and outlive it, so a second run of the scene starts where
 * the first left them. render must follow a load that returned true.
 */
#include "effects/box_sphere_effect.h"

#include <GL/gl.h>

#include <cmath>

float BoxSphereEffect::cameraDepth = kRestDepth;
int32_t BoxSphereEffect::firstCopy = kFirstCopyAtEnds;

BoxSphereEffect::~BoxSphereEffect()
{
    background.reset();
    sphereTexture.reset();
    sphereFlags.reset();
    // Dropped before the model that owns the mesh is released.
    sphere = nullptr; // the model's
    model.reset();
    camera.reset();
    trailDepths.reset();
}

bool BoxSphereEffect::load(int width, int height, uint32_t startMs, uint32_t endMs)
{
    Effect::load(width, height, startMs, endMs);

    model = std::make_unique<Model>();
    model->load("3ds/kasse_kugle.3ds", {kSphereName});

    sphereTexture = std::make_unique<JpegTexture>("data/torus_1.jpg");
    sphereFlags = RenderFlags::create({RenderFlags::Textured, RenderFlags::CullFront}, sphereTexture.get());

    // Tested before the flags are attached: a model without the object has
    // nothing to attach them to.
    sphere = model->find(kSphereName);
    if (!sphere)
        return false;
    sphere->setRenderFlags(sphereFlags.get());

    background = std::make_unique<JpegTexture>("data/kasse_back.jpg");

    camera = std::make_unique<Camera>();
    camera->disableDepthTest();
    camera->setViewport(float(width), float(height));
    camera->setFov(45);
    camera->setFar(2500);
    camera->setLookAt(0, 0, -75, 0, 0, 0, 0, 1, 0);

    trailDepths = std::make_unique<float[]>(kTrailLength);
    // Depths 0, 60, ..., 1860: with the eye at z = -50, copy 0 is nearest and the farthest stays
    // inside the far plane of 2500.
    for (int i = 0; i < kTrailLength; ++i)
        trailDepths[i] = 60.0f * float(i);
    return true;
}

void BoxSphereEffect::render(uint32_t t, uint32_t /*dt*/, bool flash)
{
    if (t <= startMs + 1000) {
        // Fade-in: no clear, the background is added onto whatever the frame holds.
        background->drawOverlay(width, height, 0, float((t - startMs) * kFadeRate));
        return;
    }
    // No depth clear: this camera draws without the depth test.
    glClear(GL_COLOR_BUFFER_BIT);

    // After a flash at -140 the camera steps 10 a frame, and nine frames bring it back to -50.
    if (flash)
        cameraDepth = kFlashDepth;
    else if (cameraDepth < kRestDepth)
        cameraDepth += kDepthStep;

    const float p = float(t * kPhaseRate);
    camera->setLookAt(0, 0, cameraDepth, 0, 0, 0, 0, 1, 0);

    if (t > endMs - 1000) {
        if (firstCopy < kFirstCopyAtEnds)
            firstCopy += 1;
        background->drawOverlay(width, height, 0, float((endMs - t) * kFadeRate));
    } else {
        background->drawScreenQuad(width, height, 0);
        // Starting from 14, the main phase reaches all 32 copies after 14 frames. The last second
        // steps back up to 14, removing one copy a frame.
        if (firstCopy > 0)
            firstCopy -= 1;
    }

    glEnable(GL_BLEND);
    glColor4f(1, 1, 1, 0.5f);
    glBlendFunc(GL_ONE, GL_ONE);
    camera->begin();
    if (firstCopy < kTrailLength) {
        // Integer multiples of the float phase are float products, as p is a float.
        const float rz = float(std::sin(0.5 * p) * 360);
        const float q = p * kThird;
        const float y = float(std::cos(double(7 * p)) * 30);
        const float x = float(std::sin(double(4 * p)) * 30);
        for (int i = firstCopy; i < kTrailLength; ++i) {
            // Copy 30 lags a full radian behind copy 0. x, y and rz above are shared, so the whole
            // trail moves together.
            const double k = i * kCopyPhaseStep;
            glColor4f(1, 1, 1, 0.05f);
            sphere->setRotation(float(std::sin(p + k) * 360), float(std::cos(q + k) * 360),
                                rz);
            sphere->setPosition(x, y, trailDepths[i]);
            sphere->draw();
        }
    }
    camera->end();
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
}

/*
 * load takes the sphere from a model, textures it and compiles it into a display list; render
 * calls that list 80 times a frame under per-copy translate, rotate and scale, then adds the
 * background with additive blending. In the first and last second render only overlays the
 * background with a rising or falling alpha. render reads camera, background and displayList,
 * which only a load that returned true sets up.
 */
#include "effects/beam_effect.h"

#include <cmath>

GLuint BeamEffect::displayList = 0;

bool BeamEffect::load(int width, int height, uint32_t startMs, uint32_t endMs)
{
    Effect::load(width, height, startMs, endMs);
    model = std::make_unique<Model>();
    model->load("3ds/beam2.3ds", {kObjectName});
    sphere = model->find(kObjectName);
    // Returning here leaves camera and background unset, so render must follow only a successful
    // load.
    if (!sphere)
        return false;

    sphereTexture = std::make_unique<JpegTexture>("data/twist1.jpg");
    sphereFlags = RenderFlags::create({RenderFlags::Textured, RenderFlags::CullFront}, sphereTexture.get());
    sphere->setRenderFlags(sphereFlags.get());

    // Black fog ending 15 units out: the far columns of the grid vanish.
    camera = std::make_unique<Camera>();
    camera->enableDepthTest();
    camera->setViewport(float(width), float(height));
    camera->setFov(90);
    camera->setFar(250000);
    camera->setFog(0, 15, 0, 0, 0, 0);
    camera->setLookAt(0, 0, -2000, 0, 0, 0, 0, 1, 0);

    background = std::make_unique<JpegTexture>("data/beam_back.jpg");

    // Compiled once: the GL commands Mesh::draw issues now are recorded, so later changes to the
    // sphere do not reach the list.
    displayList = glGenLists(1);
    glNewList(displayList, GL_COMPILE);
    sphere->draw();
    glEndList();
    return true;
}

void BeamEffect::render(uint32_t t, uint32_t, bool)
{
    if (startMs + 1000 < t && t < endMs - 1000) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // At t = 3000 ms, p is about 2 radians.
        const float p = float(t) * kPhaseRate;
        camera->setLookAt(float(std::sin(double(p * 0.33333334f)) * 10), float(std::cos(double(p)) * 5), -5,
                          float(std::cos(double(p * 0.5f)) * 10), 0, 0, 0, 1, 0);
        camera->begin();
        // Columns 2 units apart from x = -20, rows 2 apart from y = -3, in z = 0.
        for (int i = 0; i < kColumns; ++i) {
            for (int j = 0; j < kRows; ++j) {
                glPushMatrix();
                glTranslatef(float((i - 10) * 2), float((j - 1.5) * 2), 0);
                glPushMatrix();
                glRotatef(float(std::sin(i * 0.157 + p + j * 0.5233333333333333) * 50), 1, 1, 0);
                glPushMatrix();
                // x and y scale from 0.5 to 1.5, z from 1 to 5, so each sphere stretches into a
                // bar along z.
                glScalef(float(std::sin(double(2 * p + float(j))) * 0.5 + 1),
                         float(std::sin(double(3 * p + float(i))) * 0.5 + 1),
                         float(std::sin(double(p + float(i) + float(j))) * 2 + 3));
                glCallList(displayList);
                glPopMatrix();
                glPopMatrix();
                glPopMatrix();
            }
        }
        camera->end();
        // The background is added over the grid.
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        background->drawScreenQuad(width, height, 0);
        glDisable(GL_BLEND);
    }
    if (t < startMs + 1000)
        background->drawOverlay(width, height, 0, float((t - startMs) * kFadeRate));
    if (t > endMs - 1000) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Cleared first, so the fade-out runs over black; at t = end - 250 the alpha is 0.25.
        background->drawOverlay(width, height, 0, float((endMs - t) * kFadeRate));
    }
}

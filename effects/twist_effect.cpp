#include "effects/twist_effect.h"

#include <algorithm>
#include <cmath>

#include "scene/mesh.h"

float TwistEffect::cameraRadius = kRestRadius;
int TwistEffect::bandCount = 0;
int TwistEffect::bandDivisor = 0;
bool TwistEffect::bandsSet = false;

bool TwistEffect::load(int width, int height, uint32_t startMs, uint32_t endMs)
{
    Effect::load(width, height, startMs, endMs);
    model = std::make_unique<Model>();
    model->load("3ds/twist.3ds", {kCylinderNames[0], kCylinderNames[1], kCylinderNames[2]});
    for (const char* name : kCylinderNames)
        if (!model->find(name))
            return false;

    for (int i = 0; i < kCylinders; ++i) {
        cylinderTextures[i] = std::make_unique<JpegTexture>(kCylinderPictures[i]);
        cylinderFlags[i] =
            RenderFlags::create({RenderFlags::CullFront, RenderFlags::Textured}, cylinderTextures[i].get());
        Mesh* cylinder = model->find(kCylinderNames[i]);
        cylinder->setRenderFlags(cylinderFlags[i].get());
        cylinder->computeNormals();
    }

    camera = std::make_unique<Camera>();
    camera->enableDepthTest();
    camera->setViewport(float(width), float(height));
    camera->setFov(45);
    camera->setFar(2500);
    camera->setLookAt(0, 0, -200, 0, 0, 0, 0, 1, 0);

    // Every band draws the model through this list; the binds of the cylinders'
    // textures are recorded in it.
    displayList = glGenLists(1);
    glNewList(displayList, GL_COMPILE);
    model->draw();
    glEndList();

    background = std::make_unique<JpegTexture>("data/twist_back.jpg");
    return true;
}

void TwistEffect::render(uint32_t t, uint32_t, bool flash)
{
    if (t < startMs + 1000) {
        background->drawOverlay(width, height, 0, float((t - startMs) * kFadeInRate));
        return;
    }
    // At exactly start + 1000 neither branch runs: nothing is drawn.
    if (t > startMs + 1000)
        renderBands(t, flash);
}

void TwistEffect::renderBands(uint32_t t, bool flash)
{
    const float p = float(t * kPhaseRate);
    glClear(GL_DEPTH_BUFFER_BIT);
    background->drawScreenQuad(width, height, 0);
    // The angle step between bands: over height / 2 bands it sums to about
    // 4 sin(p). A window lower than 8 rows would divide by zero; it takes one
    // row group instead (every taller window divides by height >> 3 as is).
    const int stepDivisor = std::max(height >> 3, 1);
    const float d = float(std::sin(double(p))) / float(stepDivisor);
    if (!bandsSet) {
        bandCount = height >> 1;
        bandDivisor = height >> 1;
        bandsSet = true;
    }
    if (flash)
        cameraRadius = kFlashRadius;
    else if (cameraRadius < kRestRadius)
        cameraRadius += kRadiusStep;

    glEnable(GL_SCISSOR_TEST);
    float m = 0; // the running angle offset, radians
    for (int i = 1; i <= bandCount; ++i) {
        m = m + d;
        const float r = float(std::sin(double(4 * p - 4 * m)) * 50) + cameraRadius;
        // Band 1 at the top, band bandCount at the bottom (480 rows: 2 rows
        // each, band i from row 480 - 2i).
        const int h = height / bandDivisor;
        const int y = int(std::ceil(float(height) / float(bandDivisor) * float(bandDivisor - i)));
        glScissor(0, y, width, h);
        const float a = m + p;
        camera->setLookAt(float((r - 50) * std::sin(double(a))), float(r * std::cos(double(a))), -200, 0, 0, -200,
                          0, 0, 1);
        camera->begin();
        glCallList(displayList);
        camera->end();
    }
    glDisable(GL_SCISSOR_TEST);
}

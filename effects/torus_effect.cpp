#include "effects/torus_effect.h"

#include <GL/gl.h>

#include <cmath>

bool TorusEffect::load(int width, int height, uint32_t startMs, uint32_t endMs)
{
    Effect::load(width, height, startMs, endMs);
    torusTextureA = std::make_unique<JpegTexture>("data/torus_texture_1.jpg");
    torusTextureB = std::make_unique<JpegTexture>("data/torus_texture_2.jpg");
    flare = std::make_unique<JpegTexture>("data/flare.jpg");
    model = std::make_unique<Model>();
    model->load("3ds/torus.3ds", {kObjectName});
    if (!model->find(kObjectName))
        return false;

    // The two copies differ in their base texture only.
    const auto torusFlags = [&](JpegTexture* texture) {
        return RenderFlags::create({RenderFlags::Textured, RenderFlags::EnvMapped, RenderFlags::CullFront}, texture,
                                   flare.get());
    };
    torusFlagsA = torusFlags(torusTextureA.get());
    torusFlagsB = torusFlags(torusTextureB.get());

    torusSource = model->find(kObjectName);
    torusSource->computeNormals();

    torusA = std::make_unique<Mesh>();
    torusA->copyFrom(*torusSource);
    torusA->setRenderFlags(torusFlagsA.get());
    torusB = std::make_unique<Mesh>();
    torusB->copyFrom(*torusSource);
    torusB->setRenderFlags(torusFlagsB.get());
    torusB->setPosition(0, 0, 0);

    // White fog over the stream's whole depth: the tori come out of it.
    camera = std::make_unique<Camera>();
    camera->enableDepthTest();
    camera->setViewport(float(width), float(height));
    camera->setFov(45);
    camera->setFog(0, 2500, 1, 1, 1, 1);
    camera->setFar(2500);

    background = std::make_unique<JpegTexture>("data/onyx.jpg");
    for (int i = 0; i < kSlots; ++i)
        torusDepths[i] = float(-2000 - 400 * i);
    return true;
}

void TorusEffect::render(uint32_t t, uint32_t dt, bool)
{
    // The wobble: every vertex of each copy is the loaded one scaled by a sum
    // of three waves, 0.8 +- 0.6.
    const double p = t * kPhaseRate;
    const float P = float(p);
    const double dx = std::sin(p) * 15 + 35;
    const double dy = std::sin(2 * double(P)) * 10 + 30;
    const double dz = std::sin(4 * double(P)) * 10 + 20;
    const Vector3* shape = torusSource->vertices.data();
    for (uint32_t i = 0; i < torusSource->vertexCount; ++i) {
        const double x = shape[i].x, y = shape[i].y, z = shape[i].z;
        const double X = x / dx, Y = y / dy, Z = z / dz;
        const double kA = ((std::sin(Y + 2 * p) + std::sin(Z + 5 * p) + std::sin(X + 2.6 * p)) * 0.25 + 1) * 0.8;
        torusA->vertices[i].set(float(x * kA), float(y * kA), float(z * kA));
        const double kB = ((std::sin(Y + 3 * p) + std::sin(X + 5.6 * p) + std::sin(Z + 2 * p)) * 0.25 + 1) * 0.8;
        torusB->vertices[i].set(float(x * kB), float(y * kB), float(z * kB));
    }

    if (t <= startMs + 1000) {
        glClear(GL_COLOR_BUFFER_BIT);
        background->drawOverlay(width, height, 0, float((t - startMs) * kFadeRate));
    }
    if (t > endMs - 1000) {
        glClear(GL_COLOR_BUFFER_BIT);
        background->drawOverlay(width, height, 0, float((endMs - t) * kFadeRate));
    }
    if (startMs + 1000 < t && t < endMs - 1000)
        background->drawScreenQuad(width, height, 0);

    glClear(GL_DEPTH_BUFFER_BIT);
    camera->setLookAt(0, 0, 0, 0, 0, -1000, 0, 1, 0);
    camera->begin();
    torusA->computeNormals();
    torusB->computeNormals();

    // Show time, not scene time: no motion in the show's first second.
    const float s = t > 1000 ? float(dt * kStreamSpeed) : 0; // units of depth this frame
    const float q = 3 * P;                            // the spin phase
    for (int pass = 0; pass < 2; ++pass) {
        Mesh* torus = pass == 0 ? torusA.get() : torusB.get();
        for (int j = pass; j < kSlots; j += 2) {
            const float z = torusDepths[j] + s;
            torusDepths[j] = z;
            // Along a slanted line; tilted the more, the farther out.
            torus->setPosition(-z * 0.33333334f, 0, z);
            const float w = float(z * 0.00025);
            const float a = float(std::sin(double(P + float(j))));
            torus->setRotation(float(std::sin(double(q + float(j))) * w * 360), a * w * 360, a * 360);
            // Past the eye: back to the far end, though drawn where it is this frame.
            if (torusDepths[j] > 0)
                torusDepths[j] -= kStreamLength;
            torus->draw();
        }
    }
    camera->end();
}

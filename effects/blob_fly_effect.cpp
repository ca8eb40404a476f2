/*
 * load wraps the model's blob in a DeformMesh copy that shares the source's render flags. Each
 * render rebuilds the copy's rest pose from the untouched source vertices, sets a phase, deforms,
 * recomputes normals and draws it after the background work of the current time phase. The look-at
 * is chosen by the same phases. eyeX is static, so a flash in one instance moves the eye for every
 * later one.
 */
#include "effects/blob_fly_effect.h"

#include <GL/gl.h>

#include <cmath>

float BlobFlyEffect::eyeX = kRestEyeX;

bool BlobFlyEffect::load(int width, int height, uint32_t startMs, uint32_t endMs)
{
    Effect::load(width, height, startMs, endMs);
    flare = std::make_unique<JpegTexture>("data/flare.jpg");
    blobTexture = std::make_unique<JpegTexture>("data/torus_2.jpg");
    model = std::make_unique<Model>();
    model->load("3ds/blob.3ds", {kObjectName});
    Mesh* source = model->find(kObjectName);
    if (!source)
        return false;

    blobFlags = RenderFlags::create({RenderFlags::Textured, RenderFlags::EnvMapped, RenderFlags::CullFront},
                                    blobTexture.get(), flare.get());
    // Must come before the copy below, which takes its flags from the source.
    source->setRenderFlags(blobFlags.get());
    blobSource = source;

    // The copy takes over the source's render flags.
    blob = std::make_unique<DeformMesh>(*blobSource);
    blob->computeNormals();
    blob->deform();

    camera = std::make_unique<Camera>();
    camera->enableDepthTest();
    camera->setViewport(float(width), float(height));
    camera->setFov(45);
    camera->setFar(25000);
    // Every render sets the look-at except at exactly start + 1000 and
    // end - 1000; the fade-in's first view stands in case such a frame comes
    // first, so the camera never looks with a zero up vector.
    camera->setLookAt(1000, 1000, 50, 0, 0, 4500, 0, 1, 0);

    background = std::make_unique<JpegTexture>("data/fly.jpg");
    return true;
}

void BlobFlyEffect::render(uint32_t t, uint32_t, bool flash)
{
    // The shape: the loaded vertices scaled by three interfering waves, about
    // 0.8 with ripples of up to h x 3 x 0.8.
    const double p = t * kPhaseRate;
    const float P = float(p);
    const double g = std::sin(p) * 25 + 50;
    // g, e and f divide the coordinates, so they set the waves' lengths: g runs 25 to 75, e 20 to
    // 40, f 15 to 25.
    const double e = std::sin(P * 0.5) * 10 + 30;
    const double f = std::sin(P * 0.25) * 5 + 20;
    const double h = std::sin(2 * double(P)) * 0.125 + 0.13;
    Vector3* rest = blob->restPose();
    const Vector3* shape = blobSource->vertices.data();
    for (uint32_t i = 0; i < blob->vertexCount; ++i) {
        const double x = shape[i].x, y = shape[i].y, z = shape[i].z;
        // h stays between 0.005 and 0.255 and the three sines sum to at most 3 in size, so k lies
        // between 0.8 x 0.235 = 0.19 and 0.8 x 1.765 = 1.41. It is always positive, so no vertex
        // is mirrored through the origin.
        const double k =
            (h * (std::sin(y / e + 2 * p) + std::sin(z / f + 5 * p) + std::sin(x / g + 2.6 * p)) + 1) * 0.8;
        rest[i].set(float(x * k), float(y * k), float(z * k));
    }
    blob->setPhase(Vector3(float(std::sin(p) * 10), float(std::cos(P * 0.5) * 10),
                           float(std::sin(double(P * 0.33333334f)) * 10)));
    blob->deform();
    blob->computeNormals();

    glClear(GL_DEPTH_BUFFER_BIT);
    if (t < startMs + 1000) {
        // At t = start + 250, fade is 0.25 and the target sits at z = 0.75 x 4000 + 500 = 3500.
        const double fade = (t - startMs) * kFadeRate;
        background->drawOverlay(width, height, 0, float(fade));
        camera->setLookAt(1000, 1000, 50, 0, 0, float((1 - fade) * 4000 + 500), 0, 1, 0);
    }
    if (startMs + 1000 < t && t < endMs - 1000) {
        background->drawScreenQuad(width, height, 0);
        if (flash)
            eyeX = kFlashEyeX;
        camera->setLookAt(eyeX, 1000, 50, 0, 0, 500, 0, 1, 0);
    }
    if (t > endMs - 1000) {
        glClear(GL_COLOR_BUFFER_BIT);
        const double fade = (endMs - t) * kFadeRate;
        background->drawOverlay(width, height, 0, float(fade));
        camera->setLookAt(1000, 1000, 50, 0, 0, float((1 - fade) * 4000 + 500), 0, 1, 0);
    }

    camera->begin();
    blob->draw();
    camera->end();
}

#pragma once
// The first 3D scene (window 17000 to 25000 ms): over a full-screen
// background, a trail of up to 32 additive copies of one textured sphere mesh
// one behind the other along the view axis, each turned with a slightly later
// phase than the one in front, the whole trail swinging sideways and up and
// down. The flash knocks the camera back; it glides forward again over the
// next frames. Copies are added one per frame as the scene starts and removed
// one per frame in its last second.
//
// GL state a main-branch frame leaves behind: blending disabled with the
// blend function (GL_ONE, GL_ONE), colour (1, 1, 1, 1), face culling disabled
// with the cull-face mode GL_FRONT, depth test untouched (the camera runs
// without it), the camera's viewport and projection, the vertex and texture-
// coordinate arrays enabled. A fade-in frame leaves what Texture::drawOverlay
// leaves: colour (1, 1, 1, alpha), blend (GL_SRC_ALPHA, GL_ONE), disabled.

#include <cstdint>
#include <memory>

#include "image/jpeg_texture.h"
#include "scene/camera.h"
#include "scene/mesh.h"
#include "scene/model.h"
#include "scene/render_flags.h"
#include "shell/effect.h"

class BoxSphereEffect : public Effect {
public:
    static constexpr int kTrailLength = 32;

    static constexpr const char* kSphereName = "Sphere01";
    static constexpr double kFadeRate = 0.002;     // alpha per ms: full strength after 500 ms
    static constexpr double kPhaseRate = 0.000625; // phase per ms, taken as a float
    static constexpr double kCopyPhaseStep = 0.03333333333333333; // phase lag of each copy behind the one in front
    static constexpr float kThird = 0.33333334f;   // the y-turn runs at a third of the x-turn's phase
    static constexpr float kRestDepth = -50;       // cameraDepth between flashes
    static constexpr float kFlashDepth = -140;     // cameraDepth on the frame after a flash
    static constexpr float kDepthStep = 10;        // a frame, back towards kRestDepth
    static constexpr int32_t kFirstCopyAtEnds = 14;  // firstCopy at the start and at the end: copies 14 to 31

    // Makes no GL call. Releases the textures, the render flags, then the
    // model with its "Sphere01", the camera and the trail depths.
    ~BoxSphereEffect() override;

    // Loads "Sphere01" of "3ds/kasse_kugle.3ds", the two textures and the
    // camera. False when the model has no "Sphere01".
    bool load(int width, int height, uint32_t startMs, uint32_t endMs) override;
    // Fade-in (t <= start + 1000) adds the background onto the frame and
    // returns; otherwise the camera step, the background and the trail. dt is
    // not read.
    void render(uint32_t t, uint32_t dt, bool flash) override;

    // Class-wide, kept from frame to frame, never reset by load:
    static float cameraDepth;  // z of the camera's eye; a flash puts it at kFlashDepth, it returns to kRestDepth
    static int32_t firstCopy;  // the first trail copy drawn (copies firstCopy to 31); 0 to kFirstCopyAtEnds in the show

    std::unique_ptr<Model> model;                 // "3ds/kasse_kugle.3ds"
    std::unique_ptr<Camera> camera;
    Mesh* sphere = nullptr;                       // "Sphere01" of model, which owns it
    std::unique_ptr<JpegTexture> background;      // "data/kasse_back.jpg"
    std::unique_ptr<JpegTexture> sphereTexture;   // "data/torus_1.jpg"
    std::unique_ptr<RenderFlags> sphereFlags;     // Textured, CullFront; attached to sphere
    std::unique_ptr<float[]> trailDepths;         // kTrailLength entries, entry i = 60 i
};

#pragma once
// One blob in front of a full-screen background: its surface bulges and
// shrinks in three interfering sine waves (rebuilt every frame from the
// loaded shape, so nothing accumulates), then the deformation twists it; a
// base texture and a sphere-mapped glow in one two-unit pass. In the first
// and last second the camera's target swings in from, and back out to, far
// away while the background fades.
//
// Timeline (start, end: the effect's window, ms); the three tests run in this
// order, and the blob is drawn in every frame after them:
//   t < start + 1000                the background fades in (0.001 a ms) over
//                                   the uncleared frame; the target comes in
//                                   from z 4500 to 500;
//   start + 1000 < t < end - 1000   background; a flash moves the eye to
//                                   x = eyeX = 500 for the rest of the scene;
//   t > end - 1000                  frame cleared, the background fades out,
//                                   the target goes back out to z 4500.
// At exactly start + 1000 and end - 1000 no look-at is set: the camera keeps
// the previous frame's view (load sets the fade-in's first one, so it has a
// view even when such a frame is the scene's first).
//
// GL state: leaves depth testing off, the blob texture with nearest
// filtering, GL_TEXTURE_2D enabled on unit 0 with nothing bound, the flare
// bound on unit 1 (texturing there disabled), and the camera's viewport and
// projection.

#include <memory>

#include "image/jpeg_texture.h"
#include "scene/camera.h"
#include "scene/deform_mesh.h"
#include "scene/model.h"
#include "scene/render_flags.h"
#include "shell/effect.h"

class BlobFlyEffect : public Effect {
public:
    static constexpr const char* kObjectName = "Blob01";
    static constexpr float kRestEyeX = 1000; // eyeX until the first flash of the main phase
    static constexpr float kFlashEyeX = 500; // eyeX from then on
    static constexpr double kFadeRate = 0.001;  // alpha per ms, in and out
    static constexpr double kPhaseRate = 0.0004; // radians per ms

    // Releases what load created, the model with its "Blob01" among it. No GL call.
    ~BlobFlyEffect() override = default;

    // False when "3ds/blob.3ds" has no "Blob01".
    bool load(int width, int height, uint32_t startMs, uint32_t endMs) override;
    // dt is not read.
    void render(uint32_t t, uint32_t dt, bool flash) override;

    // The x of the camera's eye in the main phase: kRestEyeX until the first
    // flash there sets kFlashEyeX, and nothing sets it back. Class-wide, never
    // reset by load.
    static float eyeX;

    std::unique_ptr<Camera> camera;
    std::unique_ptr<JpegTexture> background;
    std::unique_ptr<JpegTexture> flare;       // the environment texture
    std::unique_ptr<JpegTexture> blobTexture; // the base texture
    std::unique_ptr<RenderFlags> blobFlags;
    std::unique_ptr<Model> model;
    std::unique_ptr<DeformMesh> blob; // a copy of blobSource, re-posed every frame
    Mesh* blobSource = nullptr;       // the model's "Blob01": the undisturbed shape
};

#pragma once
// One cylinder that writhes like a strand of hair in front of a vortex
// background: a DeformMesh copy of "Cylinder05" re-posed every frame, drawn
// with a hair texture and a sphere-mapped glow in one two-unit pass, seen by
// a camera that swings widely while it looks at the origin.
//
// Timeline (start, end: the effect's window, ms):
//   t <= start + 1000   the background fades in (0.001 a ms) over the
//                       uncleared frame; nothing else, the flash is ignored;
//   t >= end - 1000     frame cleared, the background fades out (0.002 a ms);
//                       no mesh, but a flash still moves cameraDepth;
//   otherwise           frame cleared, background, the deformed hair.
// The deformation lags the camera by one frame: each frame deforms with the
// phase set by the frame before (the first main frame with (0, 0, 0)).
//
// GL state: the fades leave what Texture::drawOverlay leaves. The main branch
// leaves depth testing off again, the hair texture with nearest filtering,
// GL_TEXTURE_2D enabled on unit 0 with nothing bound and the flare bound on
// unit 1 (texturing there disabled), and the camera's viewport and projection.

#include <memory>

#include "image/jpeg_texture.h"
#include "scene/camera.h"
#include "scene/deform_mesh.h"
#include "scene/model.h"
#include "scene/render_flags.h"
#include "shell/effect.h"

class HairVortexEffect : public Effect {
public:
    static constexpr const char* kObjectName = "Cylinder05";
    static constexpr float kRestDepth = -200; // cameraDepth between flashes
    static constexpr float kFlashDepth = -10; // cameraDepth on the frame after a flash
    static constexpr float kDepthStep = 10;   // a frame, back towards kRestDepth
    static constexpr double kFadeInRate = 0.001;  // alpha per ms
    static constexpr double kFadeOutRate = 0.002; // alpha per ms
    static constexpr double kPhaseRate = 0.0006666666666666666; // radians per ms: 2/3 a second

    // Releases what load created, the model with its "Cylinder05" among it.
    // No GL call.
    ~HairVortexEffect() override = default;

    // False when "3ds/hair3.3ds" has no "Cylinder05" (nothing after the
    // model is created then).
    bool load(int width, int height, uint32_t startMs, uint32_t endMs) override;
    // dt is not read.
    void render(uint32_t t, uint32_t dt, bool flash) override;

    // The z of the camera's eye; a flash sets kFlashDepth, each later frame
    // outside the fade-in backs it off by kDepthStep to kRestDepth.
    // Class-wide, never reset by load.
    static float cameraDepth;

    std::unique_ptr<Model> model;
    std::unique_ptr<DeformMesh> hair; // a copy of the model's "Cylinder05"
    std::unique_ptr<Camera> camera;
    std::unique_ptr<RenderFlags> hairFlags;
    std::unique_ptr<JpegTexture> background;
    std::unique_ptr<JpegTexture> hairTexture;
    std::unique_ptr<JpegTexture> flare; // the environment texture
};

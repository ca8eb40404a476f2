#pragma once
// Ten tori fly out of white fog towards the viewer along a slanted line,
// spinning about the view axis and tilted the more steeply the farther they
// are; a torus that passes the viewer goes back 4000 units to the far end.
// Two copies of the one torus mesh, each wobbled every frame by its own three
// sine waves (rebuilt from the loaded shape), take the even and odd slots.
//
// Timeline (start, end: the effect's window, ms); the background's three
// tests run in this order, and the tori are drawn in every frame after them:
//   t <= start + 1000               colour cleared, the background fades in
//                                   (0.002 a ms);
//   t > end - 1000                  colour cleared, the background fades out;
//   start + 1000 < t < end - 1000   the background.
// The stream moves 0.75 units a ms of dt (not at all up to show time 1000).
// The flash is ignored.
//
// GL state: leaves fog and depth testing off, the tori textures with nearest
// filtering, GL_TEXTURE_2D enabled on unit 0 with nothing bound, the flare
// bound on unit 1 (texturing there disabled), and the camera's viewport and
// projection.

#include <array>
#include <memory>

#include "image/jpeg_texture.h"
#include "scene/camera.h"
#include "scene/mesh.h"
#include "scene/model.h"
#include "scene/render_flags.h"
#include "shell/effect.h"

class TorusEffect : public Effect {
public:
    static constexpr int kSlots = 10;
    static constexpr const char* kObjectName = "Torus01";
    static constexpr float kStreamLength = 4000; // units of depth the ten slots cover
    static constexpr double kStreamSpeed = 0.75;  // units of depth per ms of dt
    static constexpr double kFadeRate = 0.002;    // alpha per ms, in and out
    static constexpr double kPhaseRate = 0.0004;  // radians per ms

    // Releases what load created, the model with its "Torus01" among it. No GL call.
    ~TorusEffect() override = default;

    // False when "3ds/torus.3ds" has no "Torus01".
    bool load(int width, int height, uint32_t startMs, uint32_t endMs) override;
    // flash is not read.
    void render(uint32_t t, uint32_t dt, bool flash) override;

    std::unique_ptr<Camera> camera;
    // The z of each slot of the stream: -2000 - 400 i at load. A slot is sent
    // back by 4000 once it is above 0 (exactly 0 stays).
    std::array<float, kSlots> torusDepths{};
    std::unique_ptr<JpegTexture> background;
    std::unique_ptr<JpegTexture> torusTextureA;
    std::unique_ptr<JpegTexture> torusTextureB;
    std::unique_ptr<JpegTexture> flare; // the environment texture of both copies
    std::unique_ptr<Mesh> torusA;       // the even slots
    std::unique_ptr<Mesh> torusB;       // the odd slots
    Mesh* torusSource = nullptr;        // the model's "Torus01": the undisturbed shape
    std::unique_ptr<RenderFlags> torusFlagsA;
    std::unique_ptr<RenderFlags> torusFlagsB;
    std::unique_ptr<Model> model;
};

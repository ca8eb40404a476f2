#pragma once
// A grid of 20 x 4 copies of one textured sphere, each stretched by its own
// pulsing scale into a bar and tilted by its own angle, seen through black
// fog from 5 units in front of the grid by a swaying camera; the background
// is then added on top. The sphere is recorded into a display list at load.
//
// Timeline (start, end: the effect's window, ms); the three tests run in this
// order and each may draw:
//   start + 1000 < t < end - 1000   frame cleared, the grid, the background added;
//   t < start + 1000                the background fades in (0.001 a ms) over
//                                   the uncleared frame (a cross-fade);
//   t > end - 1000                  frame cleared, the background fades out.
// At exactly start + 1000 and end - 1000 nothing is drawn. The flash is ignored.
//
// GL state: the main branch leaves blending disabled with the blend function
// (GL_ONE, GL_ONE), fog and depth testing off, and no texture bound.

#include <GL/gl.h>

#include <memory>

#include "image/jpeg_texture.h"
#include "scene/camera.h"
#include "scene/mesh.h"
#include "scene/model.h"
#include "scene/render_flags.h"
#include "shell/effect.h"

class BeamEffect : public Effect {
public:
    static constexpr const char* kObjectName = "Sphere01";
    static constexpr int kColumns = 20;
    static constexpr int kRows = 4;
    static constexpr double kFadeRate = 0.001;          // alpha per ms, in and out
    static constexpr float kPhaseRate = 0.00066666666f; // radians per ms: 2/3 a second

    // Releases what load created, the model with its "Sphere01" among it. No
    // GL call: the display list is not deleted.
    ~BeamEffect() override = default;

    // False when "3ds/beam2.3ds" has no "Sphere01".
    bool load(int width, int height, uint32_t startMs, uint32_t endMs) override;
    // dt and flash are not read.
    void render(uint32_t t, uint32_t dt, bool flash) override;

    // Mesh::draw of the sphere, recorded at load. One name for the class: a
    // second instance's load replaces it.
    static GLuint displayList;

    std::unique_ptr<Camera> camera;
    Mesh* sphere = nullptr; // the model's "Sphere01"
    std::unique_ptr<JpegTexture> background;
    std::unique_ptr<JpegTexture> sphereTexture;
    std::unique_ptr<RenderFlags> sphereFlags;
    std::unique_ptr<Model> model;
};

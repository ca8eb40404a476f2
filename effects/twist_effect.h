#pragma once
// Three textured cylinders drawn once into every two-row band of the screen,
// each band with its own camera: the angle drifts from band to band (the
// twist, about 4 sin(p) radians top to bottom) and the distance ripples. The
// whole model is recorded into one display list at load; every band calls it.
//
// Timeline (start, end: the effect's window, ms):
//   t < start + 1000    the background fades in (0.001 a ms) over the
//                       uncleared frame; the flash is ignored;
//   t == start + 1000   nothing is drawn;
//   t > start + 1000    depth cleared, background, then bandCount bands under
//                       the scissor test, up to the end (no fade-out).
//
// GL state: the main branch leaves the scissor test disabled with the last
// band's box, depth testing off, and the camera's viewport and projection.

#include <GL/gl.h>

#include <memory>

#include "image/jpeg_texture.h"
#include "scene/camera.h"
#include "scene/model.h"
#include "scene/render_flags.h"
#include "shell/effect.h"

class TwistEffect : public Effect {
public:
    static constexpr int kCylinders = 3;
    static constexpr const char* kCylinderNames[kCylinders] = {"Cylinder01", "Cylinder02", "Cylinder03"};
    static constexpr const char* kCylinderPictures[kCylinders] = {"data/twist1.jpg", "data/twist2.jpg",
                                                                  "data/twist3.jpg"};
    static constexpr float kRestRadius = 400;  // cameraRadius between flashes
    static constexpr float kFlashRadius = 310; // on the frame after a flash (300, plus that frame's step)
    static constexpr float kRadiusStep = 10;   // a frame, back towards kRestRadius
    static constexpr double kFadeInRate = 0.001; // alpha per ms
    static constexpr double kPhaseRate = 0.0006666666666666666; // radians per ms: 2/3 a second

    // Releases what load created, the model with its three cylinders. No GL
    // call: the display list is not deleted.
    ~TwistEffect() override = default;

    // False when "3ds/twist.3ds" lacks any of "Cylinder01" to "Cylinder03".
    bool load(int width, int height, uint32_t startMs, uint32_t endMs) override;
    // dt is not read.
    void render(uint32_t t, uint32_t dt, bool flash) override;

    // Class-wide, never reset by load.
    // Base distance of the camera from the model's axis: a flash sets
    // kFlashRadius, each later main frame adds kRadiusStep back up to
    // kRestRadius.
    static float cameraRadius;
    // Bands drawn a frame and the rows-per-band divisor, both height >> 1 of
    // the first main-branch frame ever (bandsSet then true); later heights do
    // not change them.
    static int bandCount;
    static int bandDivisor;
    static bool bandsSet;

    GLuint displayList = 0; // Model::draw of model, recorded at load
    std::unique_ptr<Model> model;
    std::unique_ptr<RenderFlags> cylinderFlags[kCylinders]; // 01, 02, 03
    std::unique_ptr<JpegTexture> background;
    std::unique_ptr<JpegTexture> cylinderTextures[kCylinders]; // 01, 02, 03
    std::unique_ptr<Camera> camera;

private:
    void renderBands(uint32_t t, bool flash); // the main branch
};

#pragma once
// The opening scene (window 0 to 17000 ms): a full-screen background, a double
// helix of 60 flare sprites streaming from right to left, and a credits image
// that slides up from the bottom edge, stays, and slides back down. Textures
// and screen-space drawing only: no mesh, no camera. The flash flag is not read.
//
// GL state each frame leaves behind (and the effects after it in the frame
// draw with): clear colour (0, 0, 0, 1); after the fade-in, colour
// (1, 1, 1, alpha) and blending disabled; after the main branch, colour
// (1, 1, 1, 0.75), blend function (GL_SRC_ALPHA, GL_ONE) with blending
// disabled, alpha function (GL_GREATER, 0.5) with the alpha test disabled;
// after the fade-out, colour (1, 1, 1, 0.75) and blending left ENABLED with
// (GL_SRC_ALPHA, GL_ONE), as the Part has it. Plus what Texture's drawing
// operations leave (image/texture.h).

#include <cstdint>
#include <memory>

#include "image/jpeg_texture.h"
#include "image/tga_texture.h"
#include "shell/effect.h"

class SpiralEffect : public Effect {
public:
    static constexpr int kFlarePairs = 30;

    // The credits move 2/3 of a unit a second (a long decimal: double).
    static constexpr double kCreditsSpeed = 0.0006666666666666666; // units per ms
    static constexpr float kCreditsHidden = -2.0f; // creditsOffset wholly below the window
    static constexpr float kCreditsShown = -0.5f;  // creditsOffset where the credits rest
    // The helix phase: 2/3 of a radian a second, taken as a float.
    static constexpr double kPhaseRate = 0.0006666666666666666; // radians per ms
    static constexpr double kFadeRate = 0.002;                  // alpha per ms: full strength after 500 ms
    static constexpr double kFlareSpeed = 0.01;                 // units per ms

    // Makes no GL call; releases what load created.
    ~SpiralEffect() override = default;

    // Creates background, credits and flare (in that order) and the flare
    // points; always true.
    bool load(int width, int height, uint32_t startMs, uint32_t endMs) override;
    // One of three branches by t: fade-in (t <= start + 1000), fade-out
    // (t > end - 1000), main otherwise. flash is not read.
    void render(uint32_t t, uint32_t dt, bool flash) override;

    // Vertical position of the credits quad (eye space at depth 1), from
    // kCreditsHidden to kCreditsShown. Class-wide: kept from frame to frame
    // and never reset by load.
    static float creditsOffset;

    struct FlarePoint {
        float x, y, z; // only x is read or changed after load: the pair's horizontal position
    };

    std::unique_ptr<JpegTexture> background; // "data/spiral_back.jpg"
    std::unique_ptr<TgaTexture> credits;     // "data/credits.tga", cut out by its alpha
    std::unique_ptr<JpegTexture> flare;      // "data/start_flare.jpg"
    std::unique_ptr<FlarePoint[]> flarePoints; // kFlarePairs points; point i starts at (0.5 i, 0, -10)

private:
    // The 60 flares, additive; moves each pair left by dt x 0.01 (not in the
    // first 100 ms of the show). mainBranch: a point past x = -5 re-enters at
    // 5, and blending is disabled after the loop (the fade-out leaves it on).
    void drawFlares(uint32_t t, uint32_t dt, bool mainBranch);
};

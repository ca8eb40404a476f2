#pragma once
// An overlay, not a scene of its own (window 17000 to 27000 ms): a band of
// hexagon pattern across the lower part of the screen, drawn over whatever the
// effects before it drew in the same frame, scrolling left. Two copies of one
// image tile the band and wrap around; in the last five seconds they no longer
// wrap, so the band slides off to the left. It clears nothing, has no fade and
// ignores the flash flag.
//
// GL state: it sets neither the current colour nor the blend state. It draws
// with whatever colour, blend enable and blend function the effects before it
// left in the same frame (the colour's alpha multiplies the texels' alpha
// before the alpha test). It leaves the alpha function (GL_LESS, 0.5) with the
// alpha test disabled, plus what Texture::drawQuadAt leaves (image/texture.h).

#include <cstdint>
#include <memory>

#include "image/tga_texture.h"
#include "scene/vector3.h"
#include "shell/effect.h"

class HexagonEffect : public Effect {
public:
    // Two thirds of a unit a second, a single-precision constant.
    static constexpr float kScrollRate = 0.00066666666f; // units per ms
    // A tile whose centre is past this is wholly off the left edge...
    static constexpr float kLeftLimit = -2.0f;
    // ...and comes back just beyond the right edge.
    static constexpr float kRightEntry = 2.0f;

    // Makes no GL call; releases hexagons.
    ~HexagonEffect() override = default;

    // Sets the tile positions to (2, -0.75, -1) and (4, -0.75, -1), creates
    // hexagons; always true.
    bool load(int width, int height, uint32_t startMs, uint32_t endMs) override;
    // Moves both tiles left by dt x kScrollRate (wrapping a tile whose x is
    // below kLeftLimit back to kRightEntry first, while t < end - 5000) and
    // draws them with the alpha test (GL_LESS, 0.5). flash is not read.
    void render(uint32_t t, uint32_t dt, bool flash) override;

    std::unique_ptr<TgaTexture> hexagons; // "data/sexkanter.tga"; texels with alpha below one half show
    // Centres of the two 2 x 2 tiles in eye space; only x changes after load.
    // (0, 0, 0) until load.
    Vector3 tilePositionA;
    Vector3 tilePositionB;
};

#include "tools/assetgen/pictures.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

const char* const kShowTitle = "Dirad ArezOZ uzezudod";

namespace {

constexpr float kTau = 2 * kPi;

float radius(float u, float v) { return std::hypot(u - 0.5f, v - 0.5f) * 2; }

// A glow that is fully black at the edge of the square, so it adds onto the frame
// without showing the square, and works as a sphere map (bright where the surface faces
// the viewer, dark towards the silhouette).
Canvas glow(int size, Rgba core, Rgba halo, float coreWidth, float haloWidth, int rays, uint32_t seed)
{
    Canvas c(size, size);
    c.fill([&](float u, float v) {
        float r = radius(u, v);
        float a = std::atan2(v - 0.5f, u - 0.5f);
        float fade = 1 - smoothstep(0.7f, 1.0f, r);
        float coreI = std::exp(-(r / coreWidth) * (r / coreWidth));
        float haloI = std::exp(-(r / haloWidth) * (r / haloWidth));
        float rayI = 0;
        if (rays > 0) {
            float s = std::pow(std::fabs(std::cos(a * rays * 0.5f)), 40.0f);
            rayI = s * std::exp(-r * 3.5f) * 0.5f;
        }
        float flicker = 0.85f + 0.3f * fbm(a / kTau + 0.5f, 0.0f, 16, 2, seed) * (1 - coreI);
        Rgba col = core * (coreI + rayI) + halo * (haloI * flicker);
        return col * fade;
    });
    return c;
}

Canvas loader(TextPainter& text)
{
    const int s = 512;
    TextMask title{s, s, std::vector<float>(s * s)};
    text.draw(title, kShowTitle, text.fitHeight(kShowTitle, 40, s * 9 / 10), 250);
    TextMask sub{s, s, std::vector<float>(s * s)};
    text.draw(sub, "loading", 22, 320);
    Canvas c(s, s);
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            float u = (x + 0.5f) / s, v = (y + 0.5f) / s;
            float r = radius(u, v);
            float rings = std::pow(std::fabs(std::sin(r * 28)), 30.0f) * (1 - smoothstep(0.2f, 1.1f, r)) * 0.25f;
            Rgba col = rgb(0.02f, 0.03f, 0.09f) + rgb(0.10f, 0.16f, 0.35f) * (1 - smoothstep(0, 1.2f, r)) +
                       rgb(0.3f, 0.5f, 0.9f) * rings;
            float t = title.at(x, y), glowT = 0;
            for (int d = 1; d <= 6; d += 2)
                glowT += (title.at(x - d, y) + title.at(x + d, y) + title.at(x, y - d) + title.at(x, y + d)) / 12;
            col = col + rgb(0.3f, 0.55f, 1.0f) * (glowT * 0.6f);
            col = mix(col, rgb(0.95f, 0.97f, 1.0f), t);
            col = mix(col, rgb(0.6f, 0.75f, 0.95f), sub.at(x, y));
            c.at(x, y) = col;
        }
    return c;
}

Canvas spiralBack()
{
    Canvas c(512, 512);
    c.fill([](float u, float v) {
        float x = u - 0.5f, y = v - 0.5f;
        float r = std::hypot(x, y) * 2, a = std::atan2(y, x);
        float arms = 0.5f + 0.5f * std::sin(2 * a + std::log(r + 0.05f) * 6);
        float cloud = fbm(u, v, 4, 6, 11);
        float wisps = fbm(u + cloud * 0.3f, v, 8, 5, 12);
        float neb = std::pow(cloud, 1.6f) * (0.4f + 0.9f * arms) * (1.1f - smoothstep(0.3f, 1.4f, r));
        Rgba col = rgb(0.02f, 0.01f, 0.05f) + rgb(0.35f, 0.12f, 0.55f) * neb + rgb(0.1f, 0.3f, 0.6f) * (wisps * wisps * 0.6f);
        float star = hash2(int(u * 512), int(v * 512), 13);
        if (star > 0.997f)
            col = col + rgb(0.9f, 0.9f, 1.0f) * ((star - 0.997f) / 0.003f);
        return col;
    });
    return c;
}

// Lettering with alpha 1 on transparent ground: the spiral scene alpha-tests it while the
// current colour's alpha is 0.75, so only texels above 2/3 survive. The quad rises to show
// the top three quarters of the picture at most, so the lettering stays in that part.
Canvas credits(TextPainter& text)
{
    const int s = 512;
    TextMask mask{s, s, std::vector<float>(s * s)};
    TextMask roles{s, s, std::vector<float>(s * s)};
    text.draw(mask, kShowTitle, text.fitHeight(kShowTitle, 48, s * 9 / 10), 92);
    text.draw(roles, "code", 30, 190);
    text.draw(roles, "graphics", 30, 240);
    text.draw(roles, "music", 30, 290);
    text.draw(roles, "made in real time", 20, 350);
    Canvas c(s, s);
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            float v = (y + 0.5f) / s;
            float m = std::max(mask.at(x, y), roles.at(x, y));
            Rgba col = mask.at(x, y) > 0 ? mix(rgb(1.0f, 0.95f, 0.7f), rgb(1.0f, 0.6f, 0.2f), smoothstep(0.1f, 0.2f, v))
                                         : mix(rgb(0.75f, 0.9f, 1.0f), rgb(0.4f, 0.7f, 1.0f), smoothstep(0.3f, 0.6f, v));
            // Outside the letters keep the colour (filtering then blends no dark fringe in)
            // and set alpha to 0.
            col.a = m >= 0.5f ? 1.0f : 0.0f;
            c.at(x, y) = col;
        }
    return c;
}

// Nested boxes drawn in perspective toward the centre: a tunnel of squares.
Canvas kasseBack()
{
    Canvas c(512, 512);
    c.fill([](float u, float v) {
        float x = u - 0.5f, y = v - 0.5f;
        float box = std::max(std::fabs(x), std::fabs(y)) * 2; // 0 centre .. 1 edge
        float depth = 1.0f / (box + 0.04f);
        float lines = std::pow(std::fabs(std::cos(depth * kPi * 0.9f)), 60.0f);
        float diag = std::pow(1 - std::min(1.0f, std::fabs(std::fabs(x) - std::fabs(y)) * 60), 3.0f);
        float lat = std::pow(std::fabs(std::cos((std::fabs(x) > std::fabs(y) ? y / std::fabs(x) : x / std::fabs(y)) * kPi * 3)), 80.0f);
        float fog = smoothstep(0.0f, 0.9f, box);
        float n = fbm(u, v, 8, 4, 21);
        Rgba base = mix(rgb(0.0f, 0.02f, 0.03f), rgb(0.02f, 0.10f, 0.12f), n);
        Rgba line = rgb(0.1f, 0.7f, 0.75f) * ((lines + diag * 0.7f + lat * 0.5f) * fog);
        return base + line * 0.8f;
    });
    return c;
}

// Dark tiles with bright seams; drawn additively many times over, so mostly dark.
Canvas torus1()
{
    Canvas c(256, 256);
    c.fill([](float u, float v) {
        float gx = std::fabs(fract(u * 4) - 0.5f) * 2, gy = std::fabs(fract(v * 4) - 0.5f) * 2;
        float seam = smoothstep(0.86f, 0.97f, std::max(gx, gy));
        float inner = smoothstep(0.45f, 0.5f, std::max(gx, gy)) * (1 - smoothstep(0.5f, 0.55f, std::max(gx, gy)));
        float n = fbm(u, v, 8, 3, 31);
        Rgba col = rgb(0.02f, 0.012f, 0.03f) * (0.5f + n) + rgb(1.0f, 0.55f, 0.15f) * (seam * 0.55f) +
                   rgb(0.2f, 0.5f, 0.9f) * (inner * 0.35f);
        return col;
    });
    return c;
}

Canvas vortexBack()
{
    Canvas c(512, 512);
    c.fill([](float u, float v) {
        float x = u - 0.5f, y = v - 0.5f;
        float r = std::hypot(x, y) * 2 + 1e-4f, a = std::atan2(y, x);
        float swirl = a + 3.5f / (r + 0.15f);
        float bands = 0.5f + 0.5f * std::sin(swirl * 5 + fbm(u, v, 6, 4, 41) * 4);
        float eye = smoothstep(0.05f, 0.45f, r);
        Rgba col = mix(rgb(0.0f, 0.05f, 0.04f), rgb(0.05f, 0.5f, 0.35f), bands * bands * eye);
        col = col + rgb(0.6f, 1.0f, 0.8f) * (std::pow(bands, 12.0f) * eye * 0.5f);
        return col * (0.35f + 0.65f * smoothstep(1.5f, 0.2f, r));
    });
    return c;
}

// Fine strands running along v, golden brown; tiles in both directions.
Canvas hair()
{
    Canvas c(256, 256);
    c.fill([](float u, float v) {
        float wav = 0.02f * std::sin(v * kTau * 2);
        float strand = valueNoise((u + wav) * 96, v * 2, 96, 51) * 0.6f + valueNoise((u + wav) * 192, v * 4, 192, 52) * 0.4f;
        float shade = fbm(u, v, 4, 3, 53);
        Rgba dark = rgb(0.18f, 0.09f, 0.03f), light = rgb(0.95f, 0.72f, 0.35f);
        return mix(dark, light, std::pow(strand, 1.5f) * (0.6f + 0.6f * shade));
    });
    return c;
}

Canvas twistBack()
{
    Canvas c(512, 512);
    c.fill([](float u, float v) {
        float stripes = 0.5f + 0.5f * std::sin((u * 6 + std::sin(v * kTau) * 0.8f) * kTau);
        float n = fbm(u, v, 4, 5, 61);
        Rgba top = rgb(0.25f, 0.03f, 0.05f), bottom = rgb(0.02f, 0.0f, 0.04f);
        Rgba col = mix(top, bottom, v) * (0.6f + 0.8f * n);
        return col + rgb(0.35f, 0.1f, 0.05f) * (std::pow(stripes, 6.0f) * 0.5f);
    });
    return c;
}

// Cylinder skins: diagonal bands (so the twist reads), panels, rings.
Canvas twist1()
{
    Canvas c(256, 256);
    c.fill([](float u, float v) {
        float band = fract((u + v) * 4);
        float edge = smoothstep(0.0f, 0.04f, band) * (1 - smoothstep(0.5f, 0.54f, band));
        Rgba col = mix(rgb(0.12f, 0.02f, 0.03f), rgb(0.95f, 0.25f, 0.15f), edge);
        return col * (0.8f + 0.4f * fbm(u, v, 8, 3, 71));
    });
    return c;
}

Canvas twist2()
{
    Canvas c(256, 256);
    c.fill([](float u, float v) {
        float gx = fract(u * 8), gy = fract(v * 4);
        float panel = smoothstep(0.03f, 0.08f, gx) * (1 - smoothstep(0.92f, 0.97f, gx)) * smoothstep(0.03f, 0.08f, gy) *
                      (1 - smoothstep(0.92f, 0.97f, gy));
        float light = hash2(int(u * 8), int(v * 4), 72);
        Rgba col = mix(rgb(0.02f, 0.04f, 0.1f), rgb(0.2f, 0.45f, 0.95f) * (0.5f + light), panel);
        return col;
    });
    return c;
}

Canvas twist3()
{
    Canvas c(256, 256);
    c.fill([](float u, float v) {
        float rings = 0.5f + 0.5f * std::cos(v * kTau * 6);
        float dots = 1 - smoothstep(0.15f, 0.25f, std::hypot(fract(u * 8) - 0.5f, fract(v * 12) - 0.5f));
        Rgba col = mix(rgb(0.03f, 0.12f, 0.03f), rgb(0.45f, 0.95f, 0.3f), std::pow(rings, 4.0f));
        return col + rgb(1.0f, 1.0f, 0.6f) * (dots * 0.4f);
    });
    return c;
}

// Added at full strength over the grid of bars, so it is mostly black: thin light beams
// falling from above, and a faint haze.
Canvas beamBack()
{
    Canvas c(512, 512);
    c.fill([](float u, float v) {
        float beams = 0;
        for (int i = 0; i < 7; ++i) {
            float centre = 0.1f + 0.8f * hash2(i, 0, 81) + (v - 0.0f) * (hash2(i, 1, 81) - 0.5f) * 0.3f;
            float width = 0.004f + 0.012f * hash2(i, 2, 81);
            beams += std::exp(-std::pow((u - centre) / width, 2.0f)) * (1 - v) * (0.4f + 0.6f * hash2(i, 3, 81));
        }
        float haze = fbm(u, v, 4, 4, 82) * 0.08f * (1 - v);
        return rgb(0.3f, 0.5f, 1.0f) * (beams * 0.7f + haze);
    });
    return c;
}

Canvas flyBack()
{
    Canvas c(512, 512);
    c.fill([](float u, float v) {
        Rgba sky = mix(rgb(0.05f, 0.06f, 0.2f), rgb(0.8f, 0.35f, 0.25f), smoothstep(0.2f, 0.95f, v));
        float cloud = smoothstep(0.45f, 0.8f, fbm(u, v * 1.6f, 4, 6, 91));
        Rgba col = mix(sky, rgb(0.95f, 0.75f, 0.6f) * (0.4f + 0.6f * v), cloud * 0.8f);
        float sun = std::exp(-std::pow(std::hypot(u - 0.7f, v - 0.78f) / 0.08f, 2.0f));
        return col + rgb(1.0f, 0.85f, 0.5f) * sun;
    });
    return c;
}

Canvas torus2()
{
    Canvas c(256, 256);
    c.fill([](float u, float v) {
        float cell = cellular(u, v, 8, 101);
        float n = fbm(u, v, 8, 3, 102);
        Rgba col = mix(rgb(0.95f, 0.5f, 0.8f), rgb(0.25f, 0.05f, 0.3f), smoothstep(0.1f, 0.7f, cell));
        return col * (0.7f + 0.5f * n);
    });
    return c;
}

// Banded black stone with pale veins.
Canvas onyx()
{
    Canvas c(512, 512);
    c.fill([](float u, float v) {
        float warp = fbm(u, v, 3, 5, 111);
        float bands = 0.5f + 0.5f * std::sin((v * 9 + warp * 5) * kTau * 0.5f);
        float vein = std::pow(1 - std::fabs(std::sin((u * 2 + v * 3 + warp * 4) * kTau * 0.5f)), 24.0f);
        Rgba col = mix(rgb(0.01f, 0.01f, 0.015f), rgb(0.16f, 0.17f, 0.18f), std::pow(bands, 3.0f));
        return col + rgb(0.8f, 0.85f, 0.8f) * (vein * 0.6f);
    });
    return c;
}

Canvas torusTexture1()
{
    Canvas c(256, 256);
    c.fill([](float u, float v) {
        float rings = 0.5f + 0.5f * std::cos(u * kTau * 8);
        float grooves = smoothstep(0.8f, 0.95f, std::fabs(std::cos(v * kTau * 4)));
        Rgba col = mix(rgb(0.35f, 0.2f, 0.05f), rgb(1.0f, 0.8f, 0.35f), rings);
        return col * (1 - 0.6f * grooves) * (0.8f + 0.4f * fbm(u, v, 16, 2, 121));
    });
    return c;
}

Canvas torusTexture2()
{
    Canvas c(256, 256);
    c.fill([](float u, float v) {
        float m = fbm(u, v, 4, 6, 131);
        float veins = std::pow(1 - std::fabs(std::sin((u + m * 1.5f) * kTau * 3)), 10.0f);
        Rgba col = mix(rgb(0.05f, 0.12f, 0.35f), rgb(0.3f, 0.6f, 0.95f), m);
        return col + rgb(0.9f, 0.95f, 1.0f) * (veins * 0.5f);
    });
    return c;
}

// Hexagon outlines and a few filled cells in a horizontal band. The hexagon scene draws
// the texels whose alpha is below one half (alpha test "less"), so the pattern has alpha
// 0 and the rest alpha 1. The quad shows rows 0..5/8 of the picture, from the middle of
// the screen down; the band lies in the rows that land in the lower part. Horizontally
// the pattern repeats with the picture's width, so two tiles side by side join up.
Canvas sexkanter()
{
    const int s = 512;
    Canvas c(s, s);
    const float cols = 8;                       // hexagons across the width
    const float hx = 1.0f / cols;               // horizontal spacing in u
    const float side = hx / std::sqrt(3.0f);    // hexagon side (pointy-top layout)
    const float rowStep = side * 1.5f;          // vertical spacing of rows
    const float bandTop = 0.30f, bandBottom = 0.60f;
    c.fill([&](float u, float v) {
        // Distance to the nearest hexagon centre in a pointy-top lattice; rows alternate by half a column.
        float best = 9, second = 9;
        int bestRow = 0, bestCol = 0;
        int row0 = int(std::floor((v - bandTop) / rowStep));
        for (int r = row0 - 1; r <= row0 + 2; ++r) {
            float cy = bandTop + r * rowStep;
            float offset = (r & 1) ? hx * 0.5f : 0.0f;
            int col0 = int(std::floor((u - offset) / hx));
            for (int k = col0 - 1; k <= col0 + 1; ++k) {
                float cx = offset + (k + 0.5f) * hx;
                float dx = u - cx, dy = v - cy;
                // Hexagon metric (pointy top): max of the three slab distances.
                float ax = std::fabs(dx), ay = std::fabs(dy);
                float d = std::max(ax, ax * 0.5f + ay * std::sqrt(3.0f) * 0.5f);
                if (d < best) {
                    second = best;
                    best = d;
                    bestRow = r;
                    bestCol = ((k % int(cols)) + int(cols)) % int(cols);
                } else if (d < second) {
                    second = d;
                }
            }
        }
        float edge = second - best; // 0 on the border between two cells
        bool inBand = v > bandTop && v < bandBottom;
        float fadeBand = smoothstep(bandTop, bandTop + 0.02f, v) * (1 - smoothstep(bandBottom - 0.02f, bandBottom, v));
        bool outline = edge < 0.006f;
        bool filled = hash2(bestCol, bestRow, 141) > 0.78f && edge > 0.014f;
        Rgba col = mix(rgb(0.2f, 0.9f, 1.0f), rgb(1.0f, 0.5f, 0.9f), std::clamp((v - bandTop) / (bandBottom - bandTop), 0.0f, 1.0f));
        if (filled)
            col = col * (0.35f + 0.4f * hash2(bestCol, bestRow, 142));
        bool visible = inBand && fadeBand > 0.5f && (outline || filled);
        // The hidden texels keep a dark tint of the pattern: while another scene leaves a
        // current alpha below one half (a fade-in overlay), the alpha test lets the whole
        // tile through, and it then reads as a dark glass band under the bright lines.
        if (!visible)
            col = col * 0.12f;
        col.a = visible ? 0.0f : 1.0f;
        return col;
    });
    return c;
}

} // namespace

std::vector<Picture> drawPictures(TextPainter& text)
{
    std::vector<Picture> out;
    auto add = [&](const char* name, Canvas c, bool tga = false) { out.push_back({name, std::move(c), tga}); };
    add("data/loader.jpg", loader(text));
    add("data/spiral_back.jpg", spiralBack());
    add("data/credits.tga", credits(text), true);
    add("data/start_flare.jpg", glow(256, rgb(1.0f, 0.95f, 0.8f), rgb(1.0f, 0.5f, 0.15f), 0.12f, 0.55f, 4, 151));
    add("data/kasse_back.jpg", kasseBack());
    add("data/torus_1.jpg", torus1());
    add("data/vortex_back.jpg", vortexBack());
    add("data/hair.jpg", hair());
    add("data/twist_back.jpg", twistBack());
    add("data/twist1.jpg", twist1());
    add("data/twist2.jpg", twist2());
    add("data/twist3.jpg", twist3());
    add("data/beam_back.jpg", beamBack());
    add("data/fly.jpg", flyBack());
    add("data/flare.jpg", glow(256, rgb(0.95f, 0.98f, 1.0f), rgb(0.35f, 0.55f, 1.0f), 0.2f, 0.75f, 0, 161));
    add("data/torus_2.jpg", torus2());
    add("data/onyx.jpg", onyx());
    add("data/torus_texture_1.jpg", torusTexture1());
    add("data/torus_texture_2.jpg", torusTexture2());
    add("data/sexkanter.tga", sexkanter(), true);
    return out;
}

} // namespace assetgen

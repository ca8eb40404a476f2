#include "tools/assetgen/icon.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kSamples = 4;         // per axis, per pixel
constexpr int kFlaresPerStrand = 7; // few enough to stay apart at 16 pixels
constexpr float kMargin = 0.04f;    // between the picture's edge and the square
constexpr float kCorner = 0.18f;    // corner radius

// Signed distance to the rounded square, negative inside (units of the icon's side).
float squareDistance(float u, float v)
{
    const float half = 0.5f - kMargin - kCorner;
    const float dx = std::max(std::fabs(u - 0.5f) - half, 0.0f);
    const float dy = std::max(std::fabs(v - 0.5f) - half, 0.0f);
    return std::sqrt(dx * dx + dy * dy) - kCorner;
}

Rgba sampleAt(float u, float v)
{
    if (squareDistance(u, v) > 0)
        return {0, 0, 0, 0};
    Rgba colour = mix(rgb(0.05f, 0.07f, 0.22f), rgb(0.22f, 0.04f, 0.28f), v);
    // Two strands half a turn apart; a flare further back is smaller and dimmer.
    for (int strand = 0; strand < 2; ++strand) {
        const Rgba tint = strand == 0 ? rgb(1.0f, 0.62f, 0.18f) : rgb(0.3f, 0.85f, 1.0f);
        for (int i = 0; i < kFlaresPerStrand; ++i) {
            const float x = 0.2f + 0.6f * float(i) / float(kFlaresPerStrand - 1);
            const float phase = 2 * kPi * 1.1f * (x - 0.2f) + float(strand) * kPi;
            const float y = 0.5f + 0.22f * std::sin(phase);
            const float depth = 0.5f + 0.5f * std::cos(phase); // 1 in front
            const float radius = 0.035f + 0.03f * depth;
            const float d2 = ((u - x) * (u - x) + (v - y) * (v - y)) / (radius * radius);
            const float core = d2 < 1 ? 1.0f : 0.0f;
            const float glow = std::exp(-d2 * 0.5f) * (0.45f + 0.55f * depth);
            colour = colour + tint * glow + rgb(1, 1, 1) * (core * 0.35f * depth);
        }
    }
    colour.a = 1;
    return colour;
}

} // namespace

Canvas drawIcon(int size)
{
    Canvas icon(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Premultiplied average, so the square's soft edge keeps its colour.
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const float u = (float(x) + (float(sx) + 0.5f) / kSamples) / float(size);
                    const float v = (float(y) + (float(sy) + 0.5f) / kSamples) / float(size);
                    const Rgba s = sampleAt(u, v);
                    r += std::min(s.r, 1.0f) * s.a;
                    g += std::min(s.g, 1.0f) * s.a;
                    b += std::min(s.b, 1.0f) * s.a;
                    a += s.a;
                }
            Rgba& out = icon.at(x, y);
            out = a > 0 ? Rgba{r / a, g / a, b / a, a / (kSamples * kSamples)} : Rgba{0, 0, 0, 0};
        }
    return icon;
}

} // namespace assetgen

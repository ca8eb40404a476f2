// A floating-point picture the generator draws into, and the small numeric helpers
// (hash noise, smoothstep, mixing) every picture is made from. Everything here is
// deterministic: no clock, no global random state, only integer hashes of coordinates.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace assetgen {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

inline Rgba rgb(float r, float g, float b) { return {r, g, b, 1.0f}; }
inline Rgba operator+(Rgba x, Rgba y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a}; }
inline Rgba operator*(Rgba x, float s) { return {x.r * s, x.g * s, x.b * s, x.a}; }
inline Rgba mix(Rgba x, Rgba y, float t)
{
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// Square or rectangular picture, rows top first, channels 0..1 (clamped on output).
class Canvas {
public:
    Canvas() = default;
    Canvas(int width, int height) : width_(width), height_(height), pixels_(size_t(width) * height) {}

    int width() const { return width_; }
    int height() const { return height_; }
    Rgba& at(int x, int y) { return pixels_[size_t(y) * width_ + x]; }
    const Rgba& at(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }

    // Calls f(u, v) for every pixel centre, u and v in 0..1 (v downwards), storing the result.
    template <class F> void fill(F f)
    {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                at(x, y) = f((x + 0.5f) / width_, (y + 0.5f) / height_);
    }

    // 8-bit RGB or RGBA bytes, rows top first.
    std::vector<uint8_t> bytes(int channels) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Rgba> pixels_;
};

inline uint8_t toByte(float v)
{
    v = std::clamp(v, 0.0f, 1.0f);
    return uint8_t(std::lround(v * 255.0f));
}

inline std::vector<uint8_t> Canvas::bytes(int channels) const
{
    std::vector<uint8_t> out;
    out.reserve(pixels_.size() * channels);
    for (const Rgba& p : pixels_) {
        out.push_back(toByte(p.r));
        out.push_back(toByte(p.g));
        out.push_back(toByte(p.b));
        if (channels == 4)
            out.push_back(toByte(p.a));
    }
    return out;
}

inline float smoothstep(float e0, float e1, float x)
{
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

inline float fract(float x) { return x - std::floor(x); }

// 32-bit integer hash (a few rounds of multiply-xorshift) mapped to 0..1.
inline uint32_t hash32(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}
inline float hash2(int x, int y, uint32_t seed)
{
    return float(hash32(uint32_t(x) * 0x9E3779B1U ^ hash32(uint32_t(y) + seed * 0x85EBCA77U)) >> 8) / 16777216.0f;
}

// Value noise on an integer lattice with period `period` in both directions (so the
// pictures tile: textures wrap with GL_REPEAT), smooth interpolation.
inline float valueNoise(float x, float y, int period, uint32_t seed)
{
    int xi = int(std::floor(x)), yi = int(std::floor(y));
    float fx = x - xi, fy = y - yi;
    auto h = [&](int a, int b) {
        a = ((a % period) + period) % period;
        b = ((b % period) + period) % period;
        return hash2(a, b, seed);
    };
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    float top = h(xi, yi) + (h(xi + 1, yi) - h(xi, yi)) * sx;
    float bottom = h(xi, yi + 1) + (h(xi + 1, yi + 1) - h(xi, yi + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Fractal sum of value noise over u, v in 0..1; tiles with period 1. Result about 0..1.
inline float fbm(float u, float v, int baseCells, int octaves, uint32_t seed)
{
    float sum = 0, amp = 0.5f, norm = 0;
    int cells = baseCells;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * valueNoise(u * cells, v * cells, cells, seed + uint32_t(o) * 101U);
        norm += amp;
        amp *= 0.5f;
        cells *= 2;
    }
    return sum / norm;
}

// Distance to the nearest of a jittered grid of points (cellular noise), tiling with period 1.
inline float cellular(float u, float v, int cells, uint32_t seed)
{
    float x = u * cells, y = v * cells;
    int xi = int(std::floor(x)), yi = int(std::floor(y));
    float best = 9;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int cx = xi + dx, cy = yi + dy;
            int wx = ((cx % cells) + cells) % cells, wy = ((cy % cells) + cells) % cells;
            float px = cx + hash2(wx, wy, seed), py = cy + hash2(wx, wy, seed + 7);
            float d = std::hypot(px - x, py - y);
            best = std::min(best, d);
        }
    return best;
}

constexpr float kPi = 3.14159265358979f;

} // namespace assetgen

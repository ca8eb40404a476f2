/*
 * Renders each picture as a 160-pixel thumbnail in a five-column grid on a dark ground, with its
 * member name below it. For TGAs, the box filter counts only texels that pass their scene's alpha
 * test and lays the result over a checkerboard. halfSizeRgb then halves the packed 8-bit RGB bytes
 * of a sheet.
 */
#include "tools/assetgen/contact_sheet.h"

#include <algorithm>
#include <string>

namespace assetgen {

std::vector<uint8_t> halfSizeRgb(const std::vector<uint8_t>& rgb, int width, int height)
{
    // Integer halving drops an odd last row or column, but source rows are still read with the
    // full width as stride.
    const int w = width / 2, h = height / 2;
    std::vector<uint8_t> half(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                auto at = [&](int dx, int dy) { return rgb[(size_t(2 * y + dy) * width + 2 * x + dx) * 3 + c]; };
                // The +2 rounds to nearest: 10, 11, 11, 11 sum to 43, and (43 + 2) / 4 gives 11
                // rather than 10.
                half[(size_t(y) * w + x) * 3 + c] = uint8_t((at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1) + 2) / 4);
            }
    return half;
}

Canvas contactSheet(const std::vector<Picture>& pictures, TextPainter& text)
{
    const int thumb = 160, label = 22, gap = 8, columns = 5;
    // Rows round up: 20 pictures give 4 rows and an 848 x 768 sheet, while no pictures give an 8 x
    // 8 plain sheet.
    const int rows = int((pictures.size() + columns - 1) / columns);
    const int cellW = thumb + gap, cellH = thumb + label + gap;
    Canvas sheet(columns * cellW + gap, rows * cellH + gap);
    sheet.fill([](float, float) { return rgb(0.12f, 0.12f, 0.13f); });

    for (size_t n = 0; n < pictures.size(); ++n) {
        const Picture& p = pictures[n];
        const int ox = gap + int(n % columns) * cellW, oy = gap + int(n / columns) * cellH;
        const bool hexagons = p.member.find("sexkanter") != std::string::npos;
        const int step = p.canvas.width() / thumb; // 512 -> 3 (rounded down), 256 -> 1
        for (int y = 0; y < thumb; ++y)
            for (int x = 0; x < thumb; ++x) {
                // Box filter over the source pixels that fall into this thumbnail pixel.
                const int x0 = x * p.canvas.width() / thumb, y0 = y * p.canvas.height() / thumb;
                Rgba sum{0, 0, 0, 0};
                int count = 0;
                // Each thumbnail pixel takes at least one sample, so pictures narrower than 320
                // pixels (step 1 or 0) are point-sampled.
                for (int dy = 0; dy < std::max(step, 1); ++dy)
                    for (int dx = 0; dx < std::max(step, 1); ++dx) {
                        Rgba s = p.canvas.at(std::min(x0 + dx, p.canvas.width() - 1), std::min(y0 + dy, p.canvas.height() - 1));
                        float shown = 1;
                        // shown is 1 for a texel the scene would draw and 0 otherwise. For
                        // credits, alpha 0.7 gives 0.525 and passes; for hexagons, only alpha
                        // below 0.5 passes.
                        if (p.tga)
                            shown = hexagons ? (s.a < 0.5f ? 1.0f : 0.0f) : (s.a * 0.75f > 0.5f ? 1.0f : 0.0f);
                        sum = {sum.r + s.r * shown, sum.g + s.g * shown, sum.b + s.b * shown, sum.a + shown};
                        ++count;
                    }
                Rgba checker = ((x / 10 + y / 10) % 2) ? rgb(0.3f, 0.3f, 0.32f) : rgb(0.22f, 0.22f, 0.24f);
                // The passing texels' mean colour is mixed over the checker by the share that
                // passed, so 3 of 9 give weight 1/3. With none passing, weight 0 leaves the
                // checker, and the 1e-6 floor avoids dividing by zero.
                Rgba col = p.tga ? mix(checker, rgb(sum.r, sum.g, sum.b) * (1.0f / std::max(sum.a, 1e-6f)), sum.a / count)
                                 : rgb(sum.r / count, sum.g / count, sum.b / count);
                sheet.at(ox + x, oy + y) = col;
            }
        TextMask mask{cellW, label, std::vector<float>(size_t(cellW) * label)};
        // With no '/', find returns npos, which plus one wraps to 0 and keeps the whole member.
        std::string name = p.member.substr(p.member.find('/') + 1);
        text.draw(mask, name, text.fitHeight(name, 13, thumb), 16);
        for (int y = 0; y < label; ++y)
            for (int x = 0; x < cellW && ox + x - gap / 2 < sheet.width(); ++x) {
                // The mask is a whole cell wide, so it starts half a gap left of the thumbnail.
                int sx = ox + x - gap / 2;
                if (sx < 0)
                    continue;
                sheet.at(sx, oy + thumb + y) = mix(sheet.at(sx, oy + thumb + y), rgb(0.9f, 0.9f, 0.9f), mask.at(x, y));
            }
    }
    return sheet;
}

} // namespace assetgen

/*
 * Draws and measures ASCII lines with one FreeType face; if the library or face fails to load, its
 * handle stays null, measure then returns 0 and draw leaves the mask unchanged.
 */
#include "tools/assetgen/text_painter.h"

#include <algorithm>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace assetgen {

std::string defaultFontPath() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"; }

TextPainter::TextPainter(const std::string& fontPath)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return;
    library_ = library;
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontPath.c_str(), 0, &face) == 0)
        face_ = face;
}

TextPainter::~TextPainter()
{
    if (face_)
        FT_Done_Face(static_cast<FT_Face>(face_));
    if (library_)
        FT_Done_FreeType(static_cast<FT_Library>(library_));
}

int TextPainter::measure(const std::string& text, int pixelHeight)
{
    if (!face_)
        return 0;
    FT_Face face = static_cast<FT_Face>(face_);
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelHeight));
    // Advances are 26.6 fixed point, summed and shifted right by 6 at the end: three glyphs of 640
    // units give 1920 >> 6 = 30 pixels. Characters that fail to load add nothing.
    long advance = 0;
    for (unsigned char c : text) {
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0)
            continue;
        advance += face->glyph->advance.x;
    }
    return int(advance >> 6);
}

int TextPainter::fitHeight(const std::string& text, int maxHeight, int maxWidth)
{
    int h = maxHeight;
    // Steps down one pixel at a time, remeasuring at each height, and stops at 6 even when the
    // text is still wider than maxWidth.
    while (h > 6 && measure(text, h) > maxWidth)
        --h;
    return h;
}

void TextPainter::draw(TextMask& mask, const std::string& text, int pixelHeight, int baseline)
{
    if (!face_)
        return;
    FT_Face face = static_cast<FT_Face>(face_);
    // Text wider than the mask starts left of 0 and its off-mask pixels are skipped below;
    // coverage must already hold width*height values, as it is written without a size check.
    int penX = (mask.width - measure(text, pixelHeight)) / 2;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelHeight));
    for (unsigned char c : text) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        for (unsigned row = 0; row < bm.rows; ++row)
            for (unsigned col = 0; col < bm.width; ++col) {
                int x = penX + g->bitmap_left + int(col);
                int y = baseline - g->bitmap_top + int(row);
                if (x < 0 || y < 0 || x >= mask.width || y >= mask.height)
                    continue;
                float v = bm.buffer[row * bm.pitch + col] / 255.0f;
                float& dst = mask.coverage[size_t(y) * mask.width + x];
                // Taking the maximum keeps coverage within 0..1 where glyphs overlap.
                dst = std::max(dst, v);
            }
        penX += int(g->advance.x >> 6);
    }
}

} // namespace assetgen

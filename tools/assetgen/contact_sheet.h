// One picture of every picture, each with its member name under it, for a person to look at.
#pragma once

#include <vector>

#include "tools/assetgen/canvas.h"
#include "tools/assetgen/pictures.h"
#include "tools/assetgen/text_painter.h"

namespace assetgen {

// TGAs are shown as their scene shows them: texels that pass the scene's alpha test over a
// checkerboard (credits: alpha above 2/3; hexagons: alpha below 1/2).
Canvas contactSheet(const std::vector<Picture>& pictures, TextPainter& text);

// The sheet at half its width and height for the README (docs/contact_sheet.png):
// each pixel the rounded mean of a 2 x 2 block of 8-bit RGB (rows top first);
// an odd last row or column is left out.
std::vector<uint8_t> halfSizeRgb(const std::vector<uint8_t>& rgb, int width, int height);

} // namespace assetgen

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

} // namespace assetgen

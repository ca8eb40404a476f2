// Every picture of the show, drawn from code: backgrounds, glows, surface textures,
// the credits lettering and the hexagon band.
#pragma once

#include <string>
#include <vector>

#include "tools/assetgen/canvas.h"
#include "tools/assetgen/text_painter.h"

namespace assetgen {

struct Picture {
    std::string member; // archive member name, e.g. "data/loader.jpg"
    Canvas canvas;
    bool tga = false;   // 32-bit TGA with alpha; otherwise a three-channel JPEG
};

// The show's title as it stands on the loading picture and in the credits.
extern const char* const kShowTitle;

// Draws all pictures, in the order the show first uses them.
std::vector<Picture> drawPictures(TextPainter& text);

} // namespace assetgen

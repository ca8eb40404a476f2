// The show's desktop icon, drawn at any size.
#pragma once

#include "tools/assetgen/canvas.h"

namespace assetgen {

// A size x size picture with alpha: a rounded dark square holding a double helix
// of glowing flares, the show's opening scene. Each pixel averages 4 x 4 samples,
// so the small sizes (16, 22, 24 pixels) stay clean instead of being scaled down.
Canvas drawIcon(int size);

} // namespace assetgen

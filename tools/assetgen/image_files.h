// Encoders for the generator's pictures: JPEG through TurboJPEG, TGA and PNG by hand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/assetgen/canvas.h"

namespace assetgen {

// Baseline JPEG, three channels, the given quality. Empty on failure.
std::vector<uint8_t> encodeJpeg(const Canvas& picture, int quality);

// Uncompressed true-colour TGA (type 2), 32 bits, no ID field, rows top first
// (descriptor 0x28: top-left origin, 8 attribute bits).
std::vector<uint8_t> encodeTga(const Canvas& picture);

// PNG for pictures a person looks at (the contact sheet, the desktop icon):
// RGB, or RGBA with channels 4.
std::vector<uint8_t> encodePng(const Canvas& picture, int channels = 3);

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace assetgen

#pragma once
// JPEG decoding from memory. Two steps, so a caller can refuse an image by its
// size or channel count before any pixel memory is spent on it.

#include <cstddef>
#include <cstdint>

namespace platform {

struct JpegInfo {
    int width = 0;    // pixels
    int height = 0;   // pixels
    int channels = 0; // 1 greyscale, 3 colour, 4 CMYK
};

// Reads the image's size and channel count from its header; nothing is
// decoded. False when the bytes are not a JPEG the decoder understands.
bool readJpegInfo(const uint8_t* data, size_t size, JpegInfo& info);

// Decodes the whole image into pixels, which must hold
// info.width * info.height * info.channels bytes: 8 bits per channel, rows
// tightly packed, top row first; colour images come out as red, green, blue.
// False when the image does not decode cleanly (damaged or cut-short data);
// the pixels are then unspecified.
bool decodeJpeg(const uint8_t* data, size_t size, const JpegInfo& info, uint8_t* pixels);

} // namespace platform

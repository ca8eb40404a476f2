#pragma once
// The marker structure of a JPEG file, walked without decoding anything: the
// picture's size, read the same way whichever decoder follows, so a picture
// too large to take is refused before a decoder spends memory on it; and the
// whole structure, for decoders that fill in what a damaged or cut-short file
// lacks instead of failing (the Windows one does), so that such a file can be
// refused first.

#include <cstddef>
#include <cstdint>

namespace formats {

struct JpegFrameSize {
    int width = 0;
    int height = 0;
    int components = 0;
};

// Reads the size and component count from the frame header (SOF0..SOF15),
// walking the marker segments before it without decoding anything. False
// when no frame header comes before the first scan or the end, a segment
// before it runs past the buffer, or the header is too short for its fields.
bool readJpegFrameSize(const uint8_t* data, size_t size, JpegFrameSize& frame);

// Walks the file from SOI to EOI. True when the structure is whole: each
// marker segment lies inside the buffer, a frame header comes before the first
// scan, at least one scan follows it, each scan holds coded data, restart
// markers inside a scan count 0..7 in turn, and EOI is reached. Bytes after
// EOI are not looked at (files with padding there are common, and decoders
// stop at EOI). Every read is checked against `size`; each pass moves forward.
bool jpegStructureIsWhole(const uint8_t* data, size_t size);

} // namespace formats

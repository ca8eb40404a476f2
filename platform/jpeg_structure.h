#pragma once
// The marker structure of a JPEG file, walked without decoding anything: for
// decoders that fill in what a damaged or cut-short file lacks instead of
// failing (the Windows one does), so that such a file can be refused first.

#include <cstddef>
#include <cstdint>

namespace platform {

// Walks the file from SOI to EOI. True when the structure is whole: each
// marker segment lies inside the buffer, a frame header comes before the first
// scan, at least one scan follows it, each scan holds coded data, restart
// markers inside a scan count 0..7 in turn, and EOI is reached. Bytes after
// EOI are not looked at (files with padding there are common, and decoders
// stop at EOI). Every read is checked against `size`; each pass moves forward.
bool jpegStructureIsWhole(const uint8_t* data, size_t size);

} // namespace platform

#pragma once
// Columns of the `capture --bench` table.

#include <string>

// Frames a second for a median frame time in ms, as a whole number; a dash
// where the median prints as 0.00 ms (nothing drew), which gives no rate.
std::string benchFps(double medianMs);

// The scene's median over the quad's, to one decimal; a dash where the quad's
// median prints as 0.00 ms.
std::string benchRatio(double sceneMedianMs, double quadMedianMs);

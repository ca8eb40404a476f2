/*
 * Formats the bench table's rate and ratio columns, giving a dash instead of dividing by a median
 * that prints as 0.00 ms.
 */
#include "tools/capture/bench_table.h"

#include <cstdio>

namespace {

std::string formatted(const char* format, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The table prints times to two decimals.
bool showsAsZero(double ms)
{
    // 0.004 prints as 0.00 and gives a dash.
    return formatted("%.2f", ms) == "0.00";
}

} // namespace

std::string benchFps(double medianMs)
{
    return showsAsZero(medianMs) ? "-" : formatted("%.0f", 1000 / medianMs);
}

std::string benchRatio(double sceneMedianMs, double quadMedianMs)
{
    return showsAsZero(quadMedianMs) ? "-" : formatted("%.1f", sceneMedianMs / quadMedianMs);
}

#include "formats/xm_z_scan.h"

#include <cstring>

namespace formats {

namespace {

constexpr char kSignature[] = "Extended Module: ";
constexpr size_t kSignatureLength = sizeof kSignature - 1;
constexpr size_t kVersionOffset = 58;
constexpr size_t kHeaderSizeOffset = 60; // the header size counts from here
constexpr size_t kChannelsOffset = 68;
constexpr size_t kPatternsOffset = 70;
constexpr size_t kFixedHeaderEnd = 80; // through the default BPM; the order table follows
constexpr uint16_t kVersion = 0x0104;
// Length field, packing, rows and packed size: what a pattern header must hold.
constexpr size_t kPatternHeaderFields = 9;

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Walks the cells of one pattern's packed data [pos, end), in row-major order.
void scanPattern(const uint8_t* data, size_t pos, size_t end, uint16_t pattern, uint16_t rows, uint16_t channels,
                 XmZScan& out)
{
    for (uint32_t row = 0; row < rows; ++row) {
        for (uint32_t channel = 0; channel < channels; ++channel) {
            if (pos >= end)
                return; // the rest of the pattern is empty
            const uint8_t first = data[pos];
            uint8_t present = 0x1F; // note, instrument, volume, effect, parameter
            if (first & 0x80) {
                present = first & 0x1F;
                ++pos;
            }
            size_t effectAt = SIZE_MAX;
            size_t paramAt = SIZE_MAX;
            for (int field = 0; field < 5; ++field) {
                if (!(present & (1u << field)))
                    continue;
                if (pos >= end)
                    return; // a cell cut short by the end of the data
                if (field == 3)
                    effectAt = pos;
                else if (field == 4)
                    paramAt = pos;
                ++pos;
            }
            if (effectAt != SIZE_MAX && data[effectAt] == kXmEffectZ) {
                XmZCell cell{};
                cell.pattern = pattern;
                cell.row = static_cast<uint16_t>(row);
                cell.channel = static_cast<uint16_t>(channel);
                cell.param = paramAt != SIZE_MAX ? data[paramAt] : 0;
                cell.effectOffset = static_cast<uint32_t>(effectAt);
                cell.paramOffset = paramAt != SIZE_MAX ? static_cast<uint32_t>(paramAt) : kXmNoOffset;
                out.cells.push_back(cell);
            }
        }
    }
}

} // namespace

bool looksLikeXm(const uint8_t* data, size_t size)
{
    return size >= kSignatureLength && std::memcmp(data, kSignature, kSignatureLength) == 0;
}

XmScanResult scanXmZCommands(const uint8_t* data, size_t size, XmZScan& out)
{
    out = XmZScan{};
    // Offsets are stored in 32 bits; modules are far smaller than that.
    if (!looksLikeXm(data, size) || size < kFixedHeaderEnd || size > UINT32_MAX)
        return XmScanResult::NotXm;
    if (u16(data + kVersionOffset) < kVersion)
        return XmScanResult::UnsupportedVersion;
    out.channels = u16(data + kChannelsOffset);
    out.patterns = u16(data + kPatternsOffset);

    // 64-bit sums: a header size near 2^32 must not wrap round to a small offset.
    uint64_t pos = kHeaderSizeOffset + static_cast<uint64_t>(u32(data + kHeaderSizeOffset));
    // Patterns inside the header's own fields would make the channel and
    // pattern counts cells too: clearing a Z cell would then rewrite them.
    if (pos < kFixedHeaderEnd)
        return XmScanResult::NotXm;
    for (uint32_t pattern = 0; pattern < out.patterns; ++pattern) {
        if (pos + kPatternHeaderFields > size)
            return XmScanResult::Truncated;
        const uint8_t* header = data + pos;
        const uint32_t headerLength = u32(header);
        const uint16_t rows = u16(header + 5);
        const uint16_t packedSize = u16(header + 7);
        // A header that claims to be shorter than its own fields still holds them.
        const uint64_t dataStart = pos + (headerLength < kPatternHeaderFields ? kPatternHeaderFields : headerLength);
        const uint64_t dataEnd = dataStart + packedSize;
        if (dataEnd > size) {
            if (dataStart < size)
                scanPattern(data, dataStart, size, static_cast<uint16_t>(pattern), rows, out.channels, out);
            return XmScanResult::Truncated;
        }
        scanPattern(data, dataStart, dataEnd, static_cast<uint16_t>(pattern), rows, out.channels, out);
        pos = dataEnd;
    }
    return XmScanResult::Ok;
}

void clearXmZCells(uint8_t* bytes, size_t size, const XmZScan& scan)
{
    for (const XmZCell& cell : scan.cells) {
        if (cell.effectOffset < size)
            bytes[cell.effectOffset] = 0;
        if (cell.paramOffset != kXmNoOffset && cell.paramOffset < size)
            bytes[cell.paramOffset] = 0;
    }
}

} // namespace formats

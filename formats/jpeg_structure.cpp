#include "formats/jpeg_structure.h"

namespace formats {

namespace {

// Markers that stand alone, without a length field.
bool isStandalone(uint8_t marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); // TEM, RST0..7
}

bool isFrameHeader(uint8_t marker)
{
    // SOF0..SOF15 without DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The marker at pos: one or more 0xFF fill bytes, then its code; pos moves past the code.
bool readMarker(const uint8_t* data, size_t size, size_t& pos, uint8_t& marker)
{
    if (pos >= size || data[pos] != 0xFF)
        return false;
    while (pos < size && data[pos] == 0xFF)
        ++pos;
    if (pos >= size)
        return false;
    marker = data[pos++];
    return true;
}

// The length of the segment whose length field is at pos (it counts its own
// two bytes), when the data holds all of it.
bool readSegmentLength(const uint8_t* data, size_t size, size_t pos, size_t& length)
{
    if (size - pos < 2)
        return false;
    length = (size_t{data[pos]} << 8) | data[pos + 1];
    return length >= 2 && length <= size - pos;
}

} // namespace

bool readJpegFrameSize(const uint8_t* data, size_t size, JpegFrameSize& frame)
{
    frame = JpegFrameSize{};
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    size_t pos = 2;
    while (true) {
        uint8_t marker = 0;
        if (!readMarker(data, size, pos, marker))
            return false;
        if (marker == 0xD9 || marker == 0xDA || marker == 0x00 || marker == 0xD8 || isStandalone(marker))
            return false; // the end, a scan, or a marker that has no place here
        size_t length = 0;
        if (!readSegmentLength(data, size, pos, length))
            return false;
        if (isFrameHeader(marker)) {
            // Length, precision, height, width, component count.
            if (length < 8)
                return false;
            frame.height = (int{data[pos + 3]} << 8) | data[pos + 4];
            frame.width = (int{data[pos + 5]} << 8) | data[pos + 6];
            frame.components = data[pos + 7];
            return true;
        }
        pos += length;
    }
}

bool jpegStructureIsWhole(const uint8_t* data, size_t size)
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    size_t pos = 2;
    bool sawFrame = false;
    bool sawScan = false;
    while (true) {
        uint8_t marker = 0;
        if (!readMarker(data, size, pos, marker))
            return false;
        if (marker == 0xD9) // EOI
            return sawScan;
        if (marker == 0x00 || marker == 0xD8 || isStandalone(marker))
            return false; // not expected between segments
        size_t length = 0;
        if (!readSegmentLength(data, size, pos, length))
            return false;
        pos += length;
        if (isFrameHeader(marker)) {
            sawFrame = true;
            continue;
        }
        if (marker != 0xDA) // SOS
            continue;
        if (!sawFrame)
            return false;
        sawScan = true;
        // Entropy-coded data runs to the next marker that is neither a
        // stuffed zero (FF 00) nor a restart marker. Every scan codes at
        // least one block, so at least one byte.
        if (pos >= size || data[pos] == 0xFF)
            return false;
        int nextRestart = 0;
        while (true) {
            while (pos < size && data[pos] != 0xFF)
                ++pos;
            if (pos >= size)
                return false; // cut short inside the scan
            size_t code = pos + 1;
            while (code < size && data[code] == 0xFF)
                ++code;
            if (code >= size)
                return false;
            const uint8_t next = data[code];
            if (next == 0x00) {
                pos = code + 1;
                continue;
            }
            if (next >= 0xD0 && next <= 0xD7) {
                if (next - 0xD0 != nextRestart)
                    return false; // a lost or damaged restart interval
                nextRestart = (nextRestart + 1) & 7;
                pos = code + 1;
                continue;
            }
            break; // pos is at the marker that ends the scan
        }
    }
}

} // namespace formats

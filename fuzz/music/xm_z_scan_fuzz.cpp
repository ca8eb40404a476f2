// Fuzzes the XM Z scan and the clearing of Z cells: any bytes, no read
// outside them, and a cleared copy scans the same way with no Z cells left.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/xm_z_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    formats::XmZScan scan;
    const formats::XmScanResult result = formats::scanXmZCommands(data, size, scan);
    std::vector<uint8_t> copy(data, data + size);
    formats::clearXmZCells(copy.data(), copy.size(), scan);
    formats::XmZScan again;
    // Effect and parameter bytes never steer the parse, so clearing them
    // changes nothing but the cells' contents.
    if (formats::scanXmZCommands(copy.data(), copy.size(), again) != result || !again.cells.empty())
        __builtin_trap();
    return 0;
}

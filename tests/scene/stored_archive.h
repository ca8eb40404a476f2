#pragma once
// Writes archives whose members are stored (not compressed): marker, main
// header, then one file header and the bytes of each member.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "archive/crc32.h"

namespace stored_archive {

using Bytes = std::vector<uint8_t>;

inline void put(Bytes& out, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

inline Bytes build(const std::vector<std::pair<std::string, Bytes>>& members)
{
    Bytes out = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
    // Main header: CRC (unchecked), type 0x73, flags 0 (not solid), size 13, reserved.
    put(out, 0, 2);
    put(out, 0x73, 1);
    put(out, 0, 2);
    put(out, 13, 2);
    put(out, 0, 6);
    for (const auto& [name, data] : members) {
        Bytes header;
        put(header, 0, 2); // CRC, filled below
        put(header, 0x74, 1);
        put(header, 0x8000, 2); // data follows
        put(header, uint32_t(32 + name.size()), 2);
        put(header, uint32_t(data.size()), 4); // packed size
        put(header, uint32_t(data.size()), 4); // unpacked size
        put(header, 0, 1);                     // host
        put(header, ~crc32Update(0xFFFFFFFFu, data.data(), data.size()), 4);
        put(header, 0, 4);    // time
        put(header, 20, 1);   // version needed
        put(header, 0x30, 1); // stored
        put(header, uint32_t(name.size()), 2);
        put(header, 0x20, 4); // attributes
        header.insert(header.end(), name.begin(), name.end());
        const uint32_t crc = ~crc32Update(0xFFFFFFFFu, header.data() + 2, header.size() - 2);
        header[0] = uint8_t(crc);
        header[1] = uint8_t(crc >> 8);
        out.insert(out.end(), header.begin(), header.end());
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

} // namespace stored_archive

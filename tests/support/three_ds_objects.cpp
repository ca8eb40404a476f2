/*
 * Parses a 3DS byte buffer into a map from object name to mesh data, reading every multi-byte
 * value as little-endian whatever the host. readObjects walks the chunk tree with one nested loop
 * per level: main 0x4D4D, editor 0x3D3D, object 0x4000, triangle mesh 0x4100, then the vertex
 * 0x4110, face 0x4120 and mapping 0x4140 lists. One header check guards every chunk it steps onto,
 * and a failed check empties the whole result. Chunks with other ids are stepped over by their
 * length.
 */
#include "tests/support/three_ds_objects.h"

#include <cstring>

namespace three_ds {

namespace {

uint16_t u16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
uint32_t u32(const std::vector<uint8_t>& b, size_t at) { return u16(b, at) | (uint32_t(u16(b, at + 2)) << 16); }
float f32(const std::vector<uint8_t>& b, size_t at)
{
    const uint32_t v = u32(b, at);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

} // namespace

std::map<std::string, FileObject> readObjects(const std::vector<uint8_t>& b)
{
    std::map<std::string, FileObject> out;
    auto header = [&](size_t at, uint16_t& id, uint32_t& len) {
        if (at + 6 > b.size())
            return false;
        id = u16(b, at);
        len = u32(b, at + 2);
        // A length under 6 would not move the walk past its own header, so it is refused. A chunk
        // at offset 100 with length 20 in a 110-byte buffer is refused as well.
        return len >= 6 && at + len <= b.size();
    };
    uint16_t id;
    uint32_t len;
    if (!header(0, id, len) || id != 0x4D4D)
        return out;
    for (size_t at = 6; at < len;) {
        uint16_t cid;
        uint32_t clen;
        if (!header(at, cid, clen))
            return {};
        if (cid == 0x3D3D) {
            for (size_t o = at + 6; o < at + clen;) {
                uint16_t oid;
                uint32_t olen;
                if (!header(o, oid, olen))
                    return {};
                if (oid == 0x4000) {
                    size_t p = o + 6;
                    std::string name;
                    while (p < o + olen && b[p])
                        name += char(b[p++]);
                    // Steps over the name's terminating zero. A name that runs to the object's end
                    // leaves p past it, so that object is stored with an empty mesh.
                    ++p;
                    FileObject obj;
                    for (size_t m = p; m < o + olen;) {
                        uint16_t mid;
                        uint32_t mlen;
                        if (!header(m, mid, mlen))
                            return {};
                        if (mid == 0x4100)
                            for (size_t s = m + 6; s < m + mlen;) {
                                uint16_t sid;
                                uint32_t slen;
                                if (!header(s, sid, slen))
                                    return {};
                                // A list starts with its u16 count; a chunk too short for one holds nothing.
                                const uint16_t n = slen >= 8 ? u16(b, s + 6) : 0;
                                // Each vertex is three floats, 12 bytes, after the 2-byte count: 3
                                // vertices need 8 + 36 = 44 bytes within the chunk, or the list is
                                // skipped.
                                if (sid == 0x4110 && s + 8 + n * 12u <= s + slen)
                                    for (uint16_t i = 0; i < n; ++i)
                                        obj.vertices.push_back({f32(b, s + 8 + i * 12), f32(b, s + 12 + i * 12),
                                                                -f32(b, s + 16 + i * 12)});
                                // A face record is four u16s, three indices then flags, so 8 bytes
                                // each; only the indices are kept. Chunks nested after the records
                                // go with the s += slen step.
                                if (sid == 0x4120 && s + 8 + n * 8u <= s + slen)
                                    for (uint16_t i = 0; i < n; ++i)
                                        for (int k = 0; k < 3; ++k)
                                            obj.faces.push_back(u16(b, s + 8 + i * 8 + k * 2));
                                if (sid == 0x4140)
                                    obj.uvCount = n;
                                s += slen;
                            }
                        m += mlen;
                    }
                    // emplace keeps the first object when a name repeats.
                    out.emplace(name, obj);
                }
                o += olen;
            }
        }
        at += clen;
    }
    return out;
}

} // namespace three_ds

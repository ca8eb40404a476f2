#pragma once
// Builds small 3DS files in memory for the reader's tests, the fuzz seeds
// and the benchmark: each helper returns the bytes of one chunk, header
// included, with its true length unless a test sets another.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace three_ds {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

inline void put32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

inline void putFloat(Bytes& out, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    put32(out, bits);
}

inline Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// id, length (6 + body), body.
inline Bytes chunk(uint16_t id, const Bytes& body)
{
    Bytes out;
    put16(out, id);
    put32(out, uint32_t(6 + body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline Bytes chunk(uint16_t id, std::initializer_list<Bytes> parts) { return chunk(id, join(parts)); }

// Overwrites the length field of the chunk at offset.
inline Bytes withLength(Bytes bytes, uint32_t length, size_t offset = 0)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + 2 + i] = uint8_t(length >> (8 * i));
    return bytes;
}

struct V3 {
    float x, y, z;
};
struct UV {
    float u, v;
};
struct Tri {
    uint16_t a, b, c;
};

inline Bytes vertexList(const std::vector<V3>& vertices)
{
    Bytes body;
    put16(body, uint16_t(vertices.size()));
    for (const V3& v : vertices) {
        putFloat(body, v.x);
        putFloat(body, v.y);
        putFloat(body, v.z);
    }
    return chunk(0x4110, body);
}

// The face list with optional chunks nested after the face records (as
// material and smoothing groups are in real files).
inline Bytes faceList(const std::vector<Tri>& faces, const Bytes& nested = {})
{
    Bytes body;
    put16(body, uint16_t(faces.size()));
    for (const Tri& f : faces) {
        put16(body, f.a);
        put16(body, f.b);
        put16(body, f.c);
        put16(body, 7); // edge flags, skipped
    }
    body.insert(body.end(), nested.begin(), nested.end());
    return chunk(0x4120, body);
}

inline Bytes mappingList(const std::vector<UV>& coords)
{
    Bytes body;
    put16(body, uint16_t(coords.size()));
    for (const UV& c : coords) {
        putFloat(body, c.u);
        putFloat(body, c.v);
    }
    return chunk(0x4140, body);
}

inline Bytes triMesh(std::initializer_list<Bytes> children) { return chunk(0x4100, children); }

inline Bytes object(const std::string& name, std::initializer_list<Bytes> children)
{
    Bytes body(name.begin(), name.end());
    body.push_back(0);
    for (const Bytes& child : children)
        body.insert(body.end(), child.begin(), child.end());
    return chunk(0x4000, body);
}

// 0x4D4D { extra top-level chunks..., 0x3D3D { objects... } }
inline Bytes file(std::initializer_list<Bytes> objects, const Bytes& beforeEditor = {})
{
    return chunk(0x4D4D, {beforeEditor, chunk(0x3D3D, objects)});
}

// One triangle object: vertices (0,0,0) (1,0,0) (0,1,0), face (0,1,2).
inline Bytes triangleObject(const std::string& name)
{
    return object(name, {triMesh({vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), faceList({{0, 1, 2}})})});
}

} // namespace three_ds

#pragma once
// Builds small 3DS files in memory for the reader's tests, the scenes' test
// archives, the fuzz seeds and the benchmark: each helper returns the bytes of
// one chunk, header included, with its true length unless a test sets another.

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

inline Bytes file(const std::vector<Bytes>& objects)
{
    Bytes editorBody;
    for (const Bytes& object : objects)
        editorBody.insert(editorBody.end(), object.begin(), object.end());
    return chunk(0x4D4D, {chunk(0x3D3D, editorBody)});
}

// One triangle object: vertices (0,0,0) (1,0,0) (0,1,0), face (0,1,2).
inline Bytes triangleObject(const std::string& name)
{
    return object(name, {triMesh({vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), faceList({{0, 1, 2}})})});
}

// An object whose loaded mesh holds what the caller describes: the reader
// stores (x, y, -z) and (u, -v), so the file holds the negated values.
inline Bytes meshObject(const std::string& name, const std::vector<V3>& vertices, const std::vector<Tri>& faces,
                        const std::vector<UV>& coords)
{
    std::vector<V3> inFile = vertices;
    for (V3& v : inFile)
        v.z = -v.z;
    std::vector<UV> coordsInFile = coords;
    for (UV& c : coordsInFile)
        c.v = -c.v;
    return object(name, {triMesh({vertexList(inFile), faceList(faces), mappingList(coordsInFile)})});
}

// A closed cube of 8 vertices and 12 faces, centred on the origin, faces
// counter-clockwise seen from outside (as loaded); vertex i has x, y, z
// positive where bits 0, 1, 2 of i are set, and (u, v) from bits 0 and 1.
inline Bytes boxObject(const std::string& name, float halfSize = 1)
{
    std::vector<V3> vertices;
    std::vector<UV> coords;
    for (int i = 0; i < 8; ++i) {
        const float x = (i & 1) ? halfSize : -halfSize;
        const float y = (i & 2) ? halfSize : -halfSize;
        const float z = (i & 4) ? halfSize : -halfSize;
        vertices.push_back({x, y, z});
        coords.push_back({(i & 1) ? 1.0f : 0.0f, (i & 2) ? 1.0f : 0.0f});
    }
    // Each side as a quad (a, b, c, d), counter-clockwise seen from outside.
    const uint16_t sides[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    std::vector<Tri> faces;
    for (const auto& q : sides) {
        faces.push_back({q[0], q[1], q[2]});
        faces.push_back({q[0], q[2], q[3]});
    }
    return meshObject(name, vertices, faces, coords);
}

// A flat square of side 2 x halfSize in the mesh's x-y plane, centred on the
// origin, made of two faces towards +z and the same two towards -z: from any
// side, with either face culled, exactly two faces of it are drawn (none when
// seen exactly edge-on).
inline Bytes cardObject(const std::string& name, float halfSize = 1)
{
    const float h = halfSize;
    return meshObject(name, {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}}, {{0, 1, 2}, {0, 2, 3}, {0, 2, 1}, {0, 3, 2}},
                      {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
}

} // namespace three_ds

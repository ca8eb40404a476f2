#include "scene/three_ds_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// 3DS chunk ids the reader looks into; every other chunk is skipped by its length.
constexpr uint16_t kMainChunk = 0x4D4D;     // must be first; its children are scanned
constexpr uint16_t kEditorChunk = 0x3D3D;   // holds the objects
constexpr uint16_t kObjectChunk = 0x4000;   // NUL-terminated name, then children
constexpr uint16_t kTriMeshChunk = 0x4100;  // the object's triangle mesh
constexpr uint16_t kVertexChunk = 0x4110;   // u16 n; n x (f32 x, y, z)
constexpr uint16_t kFaceChunk = 0x4120;     // u16 m; m x (u16 a, b, c, flags)
constexpr uint16_t kMappingChunk = 0x4140;  // u16 k; k x (f32 u, v)

constexpr uint32_t kChunkHeaderSize = 6;    // u16 id, u32 length (which counts the header)
constexpr size_t kObjectNameChars = 64;     // characters of an object name kept for matching

bool equalsIgnoringAsciiCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
}

struct VertexRecord {
    float x, y, z, u, v;
};

} // namespace

ThreeDsReader::ThreeDsReader(const uint8_t* bytes, uint32_t size) : data(bytes), dataSize(bytes ? size : 0) {}

bool ThreeDsReader::readU8(uint8_t& value)
{
    if (position >= dataSize)
        return false;
    value = data[position++];
    return true;
}

bool ThreeDsReader::readU16(uint16_t& value)
{
    if (position > dataSize || dataSize - position < 2)
        return false;
    value = uint16_t(data[position] | data[position + 1] << 8);
    position += 2;
    return true;
}

bool ThreeDsReader::readU32(uint32_t& value)
{
    if (position > dataSize || dataSize - position < 4)
        return false;
    value = uint32_t(data[position]) | uint32_t(data[position + 1]) << 8 | uint32_t(data[position + 2]) << 16 |
            uint32_t(data[position + 3]) << 24;
    position += 4;
    return true;
}

bool ThreeDsReader::readF32(float& value)
{
    uint32_t bits;
    if (!readU32(bits))
        return false;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

// A chunk shorter than its own header would never move the scan forward, and
// a length may reach past the delivered bytes: the first ends the scan, the
// second is cut at the end of the bytes (reads inside stay checked).
bool ThreeDsReader::readChunkHeader(ChunkHeader& header, uint32_t* length)
{
    const uint32_t start = position;
    uint32_t chunkLength;
    if (!readU16(header.id) || !readU32(chunkLength) || chunkLength < kChunkHeaderSize)
        return false;
    header.end = uint32_t(std::min<uint64_t>(uint64_t(start) + chunkLength, dataSize));
    if (length)
        *length = chunkLength;
    return true;
}

// Walks the sibling chunks from the position while it is below end, skipping
// every chunk whose id is not `id` by its length. Found: `chunk` is that
// chunk's header and the position is at its data. NotFound: the position has
// reached end. Broken: a header could not be read, which ends the search.
ThreeDsReader::Seek ThreeDsReader::seekChunk(uint16_t id, uint32_t end, ChunkHeader& chunk)
{
    while (position < end) {
        if (!readChunkHeader(chunk))
            return Seek::Broken;
        if (chunk.id == id)
            return Seek::Found;
        position = chunk.end;
    }
    return Seek::NotFound;
}

// Reads a name up to and including its NUL; the first capacity characters are
// kept (name holds capacity + 1), the rest are read and dropped. False when
// the bytes end first.
bool ThreeDsReader::readObjectName(char* name, size_t capacity)
{
    size_t length = 0;
    for (;;) {
        uint8_t c;
        if (!readU8(c))
            return false;
        if (c == 0)
            break;
        if (length < capacity)
            name[length++] = char(c);
    }
    name[length] = '\0';
    return true;
}

std::unique_ptr<Mesh> ThreeDsReader::findObject(const char* name)
{
    position = 0;
    ChunkHeader main;
    uint32_t mainLength;
    if (!readChunkHeader(main, &mainLength) || main.id != kMainChunk)
        return nullptr;
    // Where the walk over the main chunk's children stops.
    const uint32_t scanLimit = std::min(mainLength - kChunkHeaderSize, dataSize);

    ChunkHeader editor;
    while (seekChunk(kEditorChunk, scanLimit, editor) == Seek::Found) {
        ChunkHeader object;
        for (;;) {
            const Seek seek = seekChunk(kObjectChunk, editor.end, object);
            if (seek == Seek::Broken)
                return nullptr;
            if (seek == Seek::NotFound)
                break; // the next editor chunk, if any
            char found[kObjectNameChars + 1];
            if (!readObjectName(found, kObjectNameChars))
                return nullptr;
            if (name && !equalsIgnoringAsciiCase(name, found)) {
                position = object.end;
                continue;
            }
            ChunkHeader mesh;
            switch (seekChunk(kTriMeshChunk, object.end, mesh)) {
            case Seek::Found:
                // The mesh carries the caller's spelling of the name.
                return readTriangleMesh(mesh.end, name ? name : found);
            case Seek::Broken:
                return nullptr;
            case Seek::NotFound:
                break; // no triangle mesh: the next object
            }
        }
    }
    return nullptr;
}

std::unique_ptr<Mesh> ThreeDsReader::readTriangleMesh(uint32_t meshEnd, const char* meshName)
{
    std::vector<VertexRecord> vertices;
    std::vector<Face> faces;
    bool haveVertices = false;
    bool haveFaces = false;

    while (position < meshEnd) {
        ChunkHeader chunk;
        if (!readChunkHeader(chunk))
            return nullptr;
        switch (chunk.id) {
        case kVertexChunk: {
            uint16_t n;
            if (!readU16(n))
                return nullptr;
            vertices.assign(n, VertexRecord{});
            for (VertexRecord& record : vertices) {
                if (!readF32(record.x) || !readF32(record.y) || !readF32(record.z))
                    return nullptr;
                // Not a number or infinite: no sane position, and the deforming
                // mesh would turn it into a table index.
                if (!std::isfinite(record.x) || !std::isfinite(record.y) || !std::isfinite(record.z))
                    return nullptr;
                record.z = -record.z;
            }
            haveVertices = true;
            break;
        }
        case kFaceChunk: {
            // Ends right after the face records: the material and smoothing
            // chunks nested in the face list are met next as siblings and skipped.
            uint16_t m;
            if (!readU16(m))
                return nullptr;
            faces.assign(m, Face{});
            for (Face& face : faces) {
                uint16_t a, b, c, flags;
                if (!readU16(a) || !readU16(b) || !readU16(c) || !readU16(flags))
                    return nullptr;
                face = {a, b, c};
            }
            haveFaces = true;
            break;
        }
        case kMappingChunk: {
            uint16_t k;
            if (!readU16(k))
                return nullptr;
            // Only for vertices already read, and no more pairs than vertices.
            if (!haveVertices || k > vertices.size()) {
                position = chunk.end;
                break;
            }
            for (uint16_t i = 0; i < k; ++i) {
                float u, v;
                if (!readF32(u) || !readF32(v))
                    return nullptr;
                vertices[i].u = u;
                vertices[i].v = -v;
            }
            break;
        }
        default:
            position = chunk.end;
            break;
        }
    }
    if (!haveVertices || !haveFaces)
        return nullptr;
    const uint32_t n = uint32_t(vertices.size());
    for (const Face& face : faces)
        if (face.a >= n || face.b >= n || face.c >= n)
            return nullptr;

    auto mesh = std::make_unique<Mesh>(n, uint32_t(faces.size()));
    mesh->setName(meshName);
    for (uint32_t i = 0; i < n; ++i) {
        mesh->vertices[i].set(vertices[i].x, vertices[i].y, vertices[i].z);
        mesh->texCoords[i] = {vertices[i].u, vertices[i].v};
    }
    std::copy(faces.begin(), faces.end(), mesh->faces.begin());
    return mesh;
}

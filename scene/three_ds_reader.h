#pragma once
// The show's 3DS reader: a forward-only scan over one file's chunk tree that
// finds an object by name and builds a Mesh from its triangle data (vertex
// positions, faces, texture coordinates). Nothing else of the file is read.
//
// Layout it walks (every chunk: u16 id, u32 length counting the 6-byte header;
// any other id is skipped by its length):
//   0x4D4D main, at offset 0      its length L sets the scan limit L - 6
//     0x3D3D editor
//       0x4000 object             NUL-terminated name, then children
//         0x4100 triangle mesh
//           0x4110 vertices       u16 n; n x (f32 x, y, z), kept as (x, y, -z)
//           0x4120 faces          u16 m; m x (u16 a, b, c, flags)
//           0x4140 mapping        u16 k; k x (f32 u, v), kept as (u, -v)
//
// Every read is checked against the bytes delivered; a chunk length that runs
// past them is cut at their end. A reader lives only while a Model loads.

#include <cstdint>
#include <memory>

#include "scene/mesh.h"

class ThreeDsReader {
public:
    // Reads bytes[0, size); the bytes are not copied and must outlive the
    // reader. Null bytes read as an empty file.
    ThreeDsReader(const uint8_t* bytes, uint32_t size);

    // Scans from the start of the file for the object called name (ignoring
    // ASCII case) and reads its first triangle mesh: that outcome, mesh or
    // none, ends the search, even when a later object has the same name.
    // Objects without a triangle mesh are passed over. A null name takes the
    // first object that has one. The mesh is named as name is spelt (the
    // file's spelling for a null name), or null when there is none.
    std::unique_ptr<Mesh> findObject(const char* name);

private:
    struct ChunkHeader {
        uint16_t id;
        uint32_t end; // start + length, never past the delivered bytes
    };
    enum class Seek { Found, NotFound, Broken };

    bool readChunkHeader(ChunkHeader& header, uint32_t* length = nullptr);
    Seek seekChunk(uint16_t id, uint32_t end, ChunkHeader& chunk);
    bool readObjectName(char* name, size_t capacity);
    std::unique_ptr<Mesh> readTriangleMesh(uint32_t meshEnd, const char* meshName);
    bool readU8(uint8_t& value);
    bool readU16(uint16_t& value);
    bool readU32(uint32_t& value);
    bool readF32(float& value);

    const uint8_t* data;   // the file's bytes
    uint32_t dataSize;     // how many were delivered
    uint32_t position = 0; // offset of the next read
};

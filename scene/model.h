#pragma once
// The meshes read from one 3DS file, with lookup by name and a two-pass draw.
//
// Ownership: the model owns the meshes it loaded; they live as long as the
// model, and pointers from find() stay valid until then. Destroying a mesh
// makes no GL call.

#include <cstdint>
#include <memory>
#include <vector>

#include "scene/mesh.h"

class Model {
public:
    Model() = default;
    virtual ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Extracts the 3DS member fileName from the show's data archive and
    // appends one mesh per requested object name (count names follow), in the
    // order given; a name that yields no mesh appends nothing. If the member
    // cannot be extracted the model is left unchanged. A null name takes the
    // first object that has a triangle mesh.
    void load(int count, const char* fileName, ...);
    // As load, from any archive.
    void loadFromArchive(const char* archivePath, const char* fileName, int count, const char* const* names);
    // As load, over 3DS bytes already in memory; the bytes are not kept.
    void loadFromMemory(const uint8_t* bytes, uint32_t size, int count, const char* const* names);

    // The first mesh in list order whose name is exactly text, else null.
    Mesh* find(const char* text) const;
    // Draws the opaque meshes in list order, then, again in list order, those
    // with Transparent or TransparentAdditive on (they write no depth).
    void draw();

    std::vector<std::unique_ptr<Mesh>> meshes; // in the order load appended them

private:
    struct ChunkHeader {
        uint16_t id;
        uint32_t end; // start + length, never past the delivered bytes
    };

    std::unique_ptr<Mesh> searchObject(const char* name);
    std::unique_ptr<Mesh> readTriangleMesh(uint32_t meshEnd, const char* meshName);
    bool readChunkHeader(ChunkHeader& header, uint32_t* length = nullptr);
    bool readU8(uint8_t& value);
    bool readU16(uint16_t& value);
    bool readU32(uint32_t& value);
    bool readF32(float& value);

    // The reader's state while load runs: the file's bytes (null otherwise),
    // how many were delivered, where the top-level scan stops, and the offset
    // of the next read. Every read is checked against dataSize.
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    uint32_t scanLimit = 0;
    uint32_t position = 0;
};

#pragma once
// The meshes read from one 3DS file, with lookup by name and a two-pass draw.
//
// Ownership: the model owns the meshes it loaded; they live as long as the
// model, and pointers from find() stay valid until then. Destroying a mesh
// makes no GL call.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "scene/mesh.h"

class Model {
public:
    Model() = default;
    virtual ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Every load takes where the 3DS file comes from, then the object names.
    // It appends one mesh per name, in the order given; a name that yields no
    // mesh appends nothing (ThreeDsReader::findObject says which object a name
    // takes; a null name takes the first object with a triangle mesh). A file
    // that cannot be had leaves the model unchanged. The file's bytes are not
    // kept.

    // The member fileName of the show's data archive.
    void load(const char* fileName, std::initializer_list<const char*> names);
    // The member fileName of any archive.
    void loadFromArchive(const char* archivePath, const char* fileName, std::span<const char* const> names);
    // 3DS bytes already in memory.
    void loadFromMemory(const uint8_t* bytes, uint32_t size, std::span<const char* const> names);

    // The first mesh in list order whose name is exactly text, else null.
    Mesh* find(const char* text) const;
    // Draws the opaque meshes in list order, then, again in list order, those
    // with Transparent or TransparentAdditive on (they write no depth).
    void draw();

    std::vector<std::unique_ptr<Mesh>> meshes; // in the order load appended them
};

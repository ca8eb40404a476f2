// The show's meshes, built from code and written as 3DS files.
//
// Coordinates are written as the file holds them. The show's reader negates z (a
// mirror), which also reverses the turning sense of every face: faces are therefore
// written counter-clockwise seen from outside, so that once loaded they turn clockwise
// seen from outside, and the scenes' front-face culling removes the far side of a
// closed mesh while the near side stays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

struct MeshObject {
    std::string name;
    std::vector<Vec3> vertices;
    std::vector<float> uvs;           // two per vertex, v upwards (0 = bottom row of the picture)
    std::vector<uint16_t> faces;      // three per face
};

struct MeshFile {
    std::string member;               // e.g. "3ds/torus.3ds"
    std::vector<MeshObject> objects;
};

std::vector<MeshFile> buildMeshes();

// Chunks: main 0x4D4D { version, editor 0x3D3D { mesh version, scale, object 0x4000
// { name, triangle mesh 0x4100 { vertices 0x4110, mapping 0x4140, local axes 0x4160,
// faces 0x4120 { smoothing groups 0x4150 } } } } }.
std::vector<uint8_t> encode3ds(const MeshFile& file);

} // namespace assetgen

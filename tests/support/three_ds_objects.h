#pragma once
// A second reader of 3DS files, written apart from the show's, for tests that
// check files they did not make (the generated meshes): it lists every object
// with a triangle mesh, where the show's reader looks objects up by name.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace three_ds {

struct Vec {
    float x, y, z;
};

struct FileObject {
    std::vector<Vec> vertices; // as the show's reader stores them: z negated
    size_t uvCount = 0;
    std::vector<uint32_t> faces; // three vertex indices a face
};

// Walks the chunk tree as the show's reader does (main -> editor -> object ->
// triangle mesh -> vertices / faces / mapping), with every read checked
// against the file size. Objects by exact name; empty when the tree is broken.
std::map<std::string, FileObject> readObjects(const std::vector<uint8_t>& bytes);

} // namespace three_ds

// inspect mesh ARCHIVE MEMBER NAME...: reads the named objects of a 3DS member
// the way the show does and prints one line of sums per name, so two readers
// (or two files) can be compared without a picture.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "archive/archive_reader.h"
#include "scene/mesh.h"
#include "scene/model.h"

int inspectMesh(int argc, char** argv)
{
    const char* archivePath = argv[0];
    const char* member = argv[1];
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    if (!extractArchiveMember(&bytes, &size, member, archivePath, "")) {
        std::fprintf(stderr, "inspect mesh: cannot extract '%s' from '%s'\n", member, archivePath);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const char* name = argv[i];
        Model model;
        model.loadFromMemory(bytes, size, {&name, 1});
        if (model.meshes.empty()) {
            std::printf("%s no mesh\n", name);
            continue;
        }
        const Mesh* mesh = model.meshes[0].get();
        double sx = 0, sy = 0, sz = 0, su = 0, sv = 0;
        for (uint32_t v = 0; v < mesh->vertexCount; ++v) {
            sx += mesh->vertices[v].x;
            sy += mesh->vertices[v].y;
            sz += mesh->vertices[v].z;
            su += mesh->texCoords[v].u;
            sv += mesh->texCoords[v].v;
        }
        unsigned long long si = 0;
        for (uint32_t f = 0; f < mesh->faceCount; ++f)
            si += uint64_t(mesh->faces[f].a) + mesh->faces[f].b + mesh->faces[f].c;
        std::printf("%s vertices %u faces %u sx %.6f sy %.6f sz %.6f su %.6f sv %.6f si %llu\n", name,
                    mesh->vertexCount, mesh->faceCount, sx, sy, sz, su, sv, si);
    }
    std::free(bytes);
    return 0;
}

// Feeds arbitrary bytes to the 3DS reader as a 3DS member, then puts every
// mesh it returns through what the show does with one: normals, a deforming
// copy, and a deformation.

#include <cstddef>
#include <cstdint>

#include "scene/deform_mesh.h"
#include "scene/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    // A name real files use, one in other letter case, and any object.
    const char* names[] = {"Sphere01", "box", nullptr};
    Model model;
    model.loadFromMemory(data, uint32_t(size), names);
    for (const std::unique_ptr<Mesh>& mesh : model.meshes) {
        mesh->computeNormals();
        DeformMesh deformed(*mesh);
        deformed.setPhase(Vector3(1.5f, -2.25f, 7));
        deformed.deform();
        deformed.computeNormals();
    }
    return 0;
}

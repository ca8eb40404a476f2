#include "scene/deform_mesh.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// 6.283 / 1024, the angle between table entries; the table's "full turn" is
// 6.283, a little short of 2 pi, and the deformation's look depends on it.
constexpr double kTableStep = 0.0061357421875;

// Truncation toward zero to an integer, then its low ten bits in two's
// complement (k AND 1023), so negative values wrap to the top of the table.
// Values beyond the 32-bit range, which only absurd rest poses or phases
// reach, follow the same arithmetic instead of an undefined conversion; a
// double of 2^63 or more is a multiple of 1024 and NaN has no index: both give 0.
uint32_t wrappedIndex(double value)
{
    if (!(std::fabs(value) < 9.2e18))
        return 0;
    return uint32_t(int64_t(value)) & 1023u;
}

} // namespace

DeformMesh::DeformMesh(const Mesh& source)
{
    copyFrom(source);
    phase.setAll(0);
    restVertices = new Vector3[vertexCount];
    if (vertexCount)
        std::memcpy(restVertices, vertices.data(), vertexCount * sizeof(Vector3));
    table = new float[2 * kTableHalf];
    for (unsigned j = 0; j < kTableHalf; ++j) {
        table[j] = float(2 * std::sin(j * kTableStep));
        table[kTableHalf + j] = float(2 * std::cos(j * kTableStep));
    }
}

DeformMesh::~DeformMesh()
{
    delete[] table;
    delete[] restVertices;
}

void DeformMesh::setPhase(const Vector3& newPhase) { phase = newPhase; }

Vector3* DeformMesh::restPose() { return restVertices; }

void DeformMesh::deform()
{
    const float* sine = table;
    const float* cosine = table + kTableHalf;
    // The three phase-dependent indices, once per call.
    const uint32_t a = wrappedIndex(double(phase.y) * 60);
    const uint32_t b = wrappedIndex(double(phase.z) * 100);
    const uint32_t d = wrappedIndex(double(phase.x) * 70);
    const double radialPhase = double(phase.x) * 40;

    // r and the products in double; g and e rounded to float before they are
    // used again, as the new coordinates are when stored.
    for (uint32_t i = 0; i < vertexCount; ++i) {
        const double x = restVertices[i].x;
        const double y = restVertices[i].y;
        const double z = restVertices[i].z;
        const double r = std::sqrt(x * x + y * y + z * z) * 1.5 + radialPhase;
        const uint32_t k = wrappedIndex(r);
        const int offset = int(double(sine[k]) * 100); // -200 .. 200
        const uint32_t i1 = uint32_t(int(a) + offset) & 1023u;
        const uint32_t i2 = uint32_t(int(b) + offset) & 1023u;
        const uint32_t i3 = uint32_t(int(d) + offset) & 1023u;

        const double s1 = sine[i1], c1 = cosine[i1];
        const double s2 = sine[i2], c2 = cosine[i2];
        const double s3 = sine[i3], c3 = cosine[i3];
        const float g = float(x * c1 - z * s1); // x-z plane
        const double f = x * s1 + z * c1;
        const float newX = float(y * s2 + double(g) * c2); // g-y plane
        const float e = float(y * c2 - double(g) * s2);
        const float newY = float(f * s3 + double(e) * c3); // f-e plane
        const float newZ = float(f * c3 - double(e) * s3);
        vertices[i].set(newX, newY, newZ);
    }
}

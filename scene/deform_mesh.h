#pragma once
// A mesh that re-poses its vertices every frame from a kept rest pose: each
// vertex is turned (and, since the table holds doubled sines and cosines,
// enlarged) in the x-z, then g-y, then f-e planes by angles that share one
// offset depending on its distance from the mesh origin, shifted by three
// phase values. Built as a copy of a loaded mesh, which stays untouched.
// Drawing is Mesh::draw unchanged.

#include "scene/mesh.h"

class DeformMesh : public Mesh {
public:
    static constexpr unsigned kTableHalf = 1024; // S[j] then C[j], j = 0 .. 1023

    // A copy of source (Mesh::copyFrom: arrays allocated, transform reset,
    // render flags shared), phase (0, 0, 0), the rest pose = the copied
    // vertices, and the table filled.
    explicit DeformMesh(const Mesh& source);
    ~DeformMesh() override;

    void setPhase(const Vector3& newPhase);
    // One Vector3 per vertex, in vertex order. The owner may rewrite it between
    // calls of deform; nothing here writes it after construction.
    Vector3* restPose();
    // Recomputes every vertex from the rest pose with the current phase.
    // Normals are not recomputed (Mesh::computeNormals does that).
    void deform();

    // S[j] = 2 sin(j * 6.283 / 1024) at table[j], C[j] = 2 cos(j * 6.283 / 1024)
    // at table[1024 + j]: the step is 6.283 / 1024, not 2 pi / 1024.
    float* table = nullptr;
    Vector3* restVertices = nullptr;
    Vector3 phase;
};

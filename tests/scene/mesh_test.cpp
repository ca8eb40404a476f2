// Mesh geometry (allocation, copies, normals, names) and the Model container,
// without drawing.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scene/mesh.h"
#include "scene/model.h"
#include "scene/render_flags.h"

namespace {

// EXPECT_FLOAT_EQ allows a few units in the last place, so normals divided by a computed length
// still compare.
void expectVector(const Vector3& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

// The triangle (0,0,0) (1,0,0) (0,1,0) with face (0, 1, 2), plus an unused vertex.
void makeTriangle(Mesh& mesh, uint32_t extraVertices = 0)
{
    // allocate leaves every vertex at the origin, so vertex 0 needs no set, and any extra vertices
    // stay at (0,0,0), used by no face.
    mesh.allocate(3 + extraVertices, 1);
    mesh.vertices[1].set(1, 0, 0);
    mesh.vertices[2].set(0, 1, 0);
    mesh.faces[0] = {0, 1, 2};
}

TEST(Mesh, DefaultIsEmptyAndAllocateResetsTheTransform)
{
    Mesh mesh;
    EXPECT_EQ(mesh.vertexCount, 0u);
    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_EQ(mesh.renderFlags, nullptr);
    // Before any allocate the scale is zero, not one; the unit scale checked below appears only
    // after allocate.
    expectVector(mesh.scale, 0, 0, 0);

    mesh.setRotation(10, 20, 30);
    mesh.setPosition(1, 2, 3);
    mesh.setScale(5);
    // allocate discards the rotation, position and scale set just before it.
    mesh.allocate(4, 2);
    expectVector(mesh.rotation, 0, 0, 0);
    expectVector(mesh.position, 0, 0, 0);
    expectVector(mesh.scale, 1, 1, 1);
    EXPECT_EQ(mesh.vertexCount, 4u);
    EXPECT_EQ(mesh.faceCount, 2u);
    for (uint32_t i = 0; i < 4; ++i) {
        expectVector(mesh.vertices[i], 0, 0, 0);
        expectVector(mesh.normals[i], 0, 0, 0);
        EXPECT_EQ(mesh.texCoords[i].u, 0);
        EXPECT_EQ(mesh.texCoords[i].v, 0);
    }
    expectVector(mesh.faceNormals[1], 0, 0, 0);
}

TEST(Mesh, NormalsOfOneTrianglePointDownTheNegativeZAxis)
{
    Mesh mesh;
    makeTriangle(mesh, 1);
    mesh.computeNormals();
    // For (0,0,0), (1,0,0), (0,1,0) the expected (0,0,-1) equals (v2-v0) x (v1-v0) = (0,1,0) x
    // (1,0,0).
    expectVector(mesh.faceNormals[0], 0, 0, -1);
    for (int i = 0; i < 3; ++i)
        expectVector(mesh.normals[i], 0, 0, -1);
    expectVector(mesh.normals[3], 0, 0, 0); // used by no face: zero, not NaN
}

TEST(Mesh, FaceNormalsAreUnnormalisedAndWeighVertexNormalsByArea)
{
    // Two faces sharing vertex 0: a large one facing -z and a small one facing +x.
    Mesh mesh(5, 2);
    mesh.vertices[1].set(4, 0, 0);
    mesh.vertices[2].set(0, 4, 0);
    mesh.vertices[3].set(0, 0, 1);
    mesh.vertices[4].set(0, 1, 0);
    mesh.faces[0] = {0, 1, 2};
    mesh.faces[1] = {0, 3, 4};
    mesh.computeNormals();
    expectVector(mesh.faceNormals[0], 0, 0, -16); // twice the area (8)
    expectVector(mesh.faceNormals[1], 1, 0, 0);
    // Vertex 0 sums both face normals, (0,0,-16) + (1,0,0) = (1,0,-16), then divides by sqrt(257),
    // so the large face dominates; vertex 3 belongs only to face 1 and gets (1,0,0).
    const float len = std::sqrt(16.0f * 16 + 1);
    expectVector(mesh.normals[0], 1 / len, 0, -16 / len);
    expectVector(mesh.normals[3], 1, 0, 0);
}

TEST(Mesh, CopyOntoAnEmptyMeshAllocatesAndSharesTheRenderFlags)
{
    RenderFlags flags;
    Mesh source;
    makeTriangle(source);
    source.texCoords[2] = {0.5f, -0.25f};
    source.computeNormals();
    source.setName("Torus01");
    source.setRenderFlags(&flags);
    source.setPosition(7, 8, 9);
    source.setScale(3);

    Mesh copy;
    // The empty target's counts differ from the source's, so it gets arrays of its own; positions,
    // texture coordinates, faces, vertex normals and the name come across, but neither the face
    // normals nor the transform do.
    copy.copyFrom(source);
    EXPECT_EQ(copy.vertexCount, 3u);
    EXPECT_EQ(copy.faceCount, 1u);
    EXPECT_NE(copy.vertices.data(), source.vertices.data());
    expectVector(copy.vertices[2], 0, 1, 0);
    EXPECT_EQ(copy.texCoords[2].v, -0.25f);
    EXPECT_EQ(copy.faces[0].c, 2u);
    expectVector(copy.normals[0], 0, 0, -1);
    expectVector(copy.faceNormals[0], 0, 0, 0); // not copied
    expectVector(copy.scale, 1, 1, 1);          // fresh transform, not the source's
    expectVector(copy.position, 0, 0, 0);
    EXPECT_TRUE(copy.hasName("Torus01"));
    // Only the pointer is copied: source and copy share the one RenderFlags object that the test
    // owns.
    EXPECT_EQ(copy.renderFlags, &flags);
}

TEST(Mesh, CopyBetweenEqualCountsKeepsArraysAndTransform)
{
    Mesh source, target;
    makeTriangle(source);
    source.vertices[0].set(-1, -1, -1);
    makeTriangle(target);
    target.setPosition(1, 2, 3);
    target.setRotation(4, 5, 6);
    target.setScale(2);
    // Kept to prove that equal counts reuse the target's storage instead of reallocating it.
    const Vector3* arrays = target.vertices.data();
    target.copyFrom(source);
    EXPECT_EQ(target.vertices.data(), arrays);
    expectVector(target.vertices[0], -1, -1, -1);
    expectVector(target.position, 1, 2, 3);
    expectVector(target.rotation, 4, 5, 6);
    expectVector(target.scale, 2, 2, 2);

    target.copyFrom(target); // onto itself: unchanged
    expectVector(target.vertices[0], -1, -1, -1);
}

TEST(Mesh, NamesAreExactAndCutAt255Characters)
{
    Mesh mesh;
    mesh.setName("Torus01");
    EXPECT_TRUE(mesh.hasName("Torus01"));
    EXPECT_FALSE(mesh.hasName("torus01"));
    EXPECT_FALSE(mesh.hasName("Torus0"));
    EXPECT_FALSE(mesh.hasName("Torus011"));
    // A null query is answered false, like any name that differs.
    EXPECT_FALSE(mesh.hasName(nullptr));

    const std::string longName(300, 'x');
    mesh.setName(longName.c_str());
    // The stored name keeps only the first 255 characters, so the full 300-character string no
    // longer matches it.
    EXPECT_EQ(std::string(mesh.name), std::string(255, 'x'));
    EXPECT_FALSE(mesh.hasName(longName.c_str()));
}

// Records the order of draws and its own destruction.
struct Journal {
    // Mesh names in the order draw() was called on them.
    std::vector<std::string> draws;
    // Count of RecordingMesh destructors run; each test declares the Journal before the Model so
    // it outlives the meshes.
    int destroyed = 0;
};

class RecordingMesh : public Mesh {
public:
    RecordingMesh(Journal& journal, const char* meshName, RenderFlags* flags) : journal_(journal)
    {
        setName(meshName);
        setRenderFlags(flags);
    }
    ~RecordingMesh() override { ++journal_.destroyed; }
    void draw() override { journal_.draws.push_back(name); }

private:
    // A reference: the Journal must outlive every RecordingMesh that writes to it.
    Journal& journal_;
};

TEST(Model, FindIsExactAndReturnsTheEarliestOfTwoNamesakes)
{
    Journal journal;
    RenderFlags flags;
    Model model;
    // Index 0 differs only in case, so the exact search for Torus01 must pass over it and stop at
    // index 1, the earlier of the two namesakes.
    for (const char* name : {"torus01", "Torus01", "Torus01"})
        model.meshes.push_back(std::make_unique<RecordingMesh>(journal, name, &flags));
    EXPECT_EQ(model.find("Torus01"), model.meshes[1].get());
    EXPECT_EQ(model.find("torus01"), model.meshes[0].get());
    EXPECT_EQ(model.find("Torus"), nullptr);
    EXPECT_EQ(model.find(nullptr), nullptr);
}

TEST(Model, DrawsOpaqueMeshesBeforeBlendedOnesEachOnceInListOrder)
{
    Journal journal;
    RenderFlags opaque, transparent, additive, both;
    opaque.enable(RenderFlags::Textured);
    opaque.enable(RenderFlags::Additive); // blends but writes depth: opaque pass
    transparent.enable(RenderFlags::Transparent);
    additive.enable(RenderFlags::TransparentAdditive);
    both.enable(RenderFlags::Transparent);
    both.enable(RenderFlags::TransparentAdditive);
    const std::pair<const char*, RenderFlags*> meshes[] = {
        {"a", &transparent}, {"b", &opaque}, {"c", &additive}, {"d", &opaque}, {"e", &both}};
    Model model;
    for (const auto& [name, meshFlags] : meshes)
        model.meshes.push_back(std::make_unique<RecordingMesh>(journal, name, meshFlags));
    model.draw();
    // Worked order: the opaque pass draws b and d; the blended pass then draws a (transparent), c
    // (additive) and e (both flags) in list order, e only once despite its two blending flags.
    EXPECT_EQ(journal.draws, (std::vector<std::string>{"b", "d", "a", "c", "e"}));
}

TEST(Model, DestroyingAModelDestroysEachOfItsMeshesOnce)
{
    Journal journal;
    {
        Model model;
        model.meshes.push_back(std::make_unique<RecordingMesh>(journal, "Sphere01", nullptr));
        // A duplicate name still gives two owned meshes; the unique_ptrs in meshes destroy each
        // one when the Model leaves this scope.
        model.meshes.push_back(std::make_unique<RecordingMesh>(journal, "Sphere01", nullptr));
    }
    EXPECT_EQ(journal.destroyed, 2);
}

TEST(RenderFlags, StartsOffWhiteAndUnitSizedAndIgnoresIndicesAbove11)
{
    RenderFlags flags;
    for (unsigned i = 0; i < RenderFlags::kSwitchCount; ++i)
        EXPECT_FALSE(flags.isOn(i));
    EXPECT_EQ(flags.color[3], 1.0f);
    EXPECT_EQ(flags.lineColor[0], 1.0f);
    EXPECT_EQ(flags.billboardSize, 1.0f);
    EXPECT_EQ(flags.texture, nullptr);
    flags.enable(RenderFlags::NoCull);
    flags.enable(12);
    flags.enable(1000);
    // Only one switch ends up on, so NoCull is switch 11 and neither 12 nor 1000 turned anything
    // on.
    EXPECT_TRUE(flags.isOn(11));
    EXPECT_FALSE(flags.isOn(12));
    int on = 0;
    for (bool s : flags.switches)
        on += s;
    EXPECT_EQ(on, 1);
}

} // namespace

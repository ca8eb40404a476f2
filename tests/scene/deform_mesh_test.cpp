// DeformMesh: the table, the re-posing of single vertices, index wrap-around
// and that nothing accumulates between frames.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scene/deform_mesh.h"
#include "scene/render_flags.h"

namespace {

// A mesh whose vertices are the given points (no faces needed to deform).
Mesh* pointMesh(std::initializer_list<Vector3> points)
{
    auto* mesh = new Mesh(uint32_t(points.size()), 0);
    uint32_t i = 0;
    for (const Vector3& p : points)
        mesh->vertices[i++] = p;
    return mesh;
}

TEST(DeformMesh, TableHoldsDoubledSinesAndCosinesWithTheShortStep)
{
    Mesh source;
    DeformMesh mesh(source);
    const float* s = mesh.table;
    const float* c = mesh.table + 1024;
    EXPECT_EQ(s[0], 0.0f);
    EXPECT_EQ(c[0], 2.0f);
    EXPECT_NEAR(c[256], 0.0000927, 0.0000005); // 2 cos(1.57075): not 0, the step is 6.283 / 1024
    EXPECT_NEAR(s[512], 0.000185, 0.000001);
    EXPECT_EQ(s[1], float(2 * std::sin(0.0061357421875)));
    EXPECT_EQ(c[1023], float(2 * std::cos(1023 * 0.0061357421875)));
}

TEST(DeformMesh, ReposesVerticesByTheirDistanceFromTheOrigin)
{
    std::unique_ptr<Mesh> source(pointMesh({{0, 0, 0}, {1, 0, 0}, {10, 0, 0}}));
    DeformMesh mesh(*source);
    mesh.deform(); // phase (0, 0, 0)
    EXPECT_EQ(mesh.vertices[0].x, 0);
    EXPECT_EQ(mesh.vertices[0].y, 0);
    EXPECT_EQ(mesh.vertices[0].z, 0);
    // r = 1.5: k = 1, offset 1, all three indices 1.
    EXPECT_NEAR(mesh.vertices[1].x, 3.99985, 0.00001);
    EXPECT_NEAR(mesh.vertices[1].y, -0.048933, 0.000002);
    EXPECT_NEAR(mesh.vertices[1].z, 0.024844, 0.000002);
    // r = 15: k = 15, offset 18.
    EXPECT_NEAR(mesh.vertices[2].x, 39.514, 0.001);
    EXPECT_NEAR(mesh.vertices[2].y, -8.2245, 0.0001);
    EXPECT_NEAR(mesh.vertices[2].z, 5.3478, 0.0001);
    // The loaded mesh stays as it was.
    EXPECT_EQ(source->vertices[1].x, 1);
}

TEST(DeformMesh, TheSamePhaseGivesTheSameVerticesAndRestPoseEditsTakeEffect)
{
    std::unique_ptr<Mesh> source(pointMesh({{1, 2, 3}, {-4, 0.5f, 7}, {100, -30, 2}}));
    DeformMesh mesh(*source);
    mesh.setPhase(Vector3(1.25f, -0.75f, 3.5f));
    mesh.deform();
    const Vector3 first[3] = {mesh.vertices[0], mesh.vertices[1], mesh.vertices[2]};
    mesh.deform();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mesh.vertices[i].x, first[i].x);
        EXPECT_EQ(mesh.vertices[i].y, first[i].y);
        EXPECT_EQ(mesh.vertices[i].z, first[i].z);
    }
    mesh.restPose()[0].set(0, 0, 0);
    mesh.setPhase(Vector3(0, 0, 0));
    mesh.deform();
    EXPECT_EQ(mesh.vertices[0].x, 0);
    EXPECT_EQ(mesh.vertices[0].z, 0);
}

TEST(DeformMesh, NegativeIndicesWrapToTheTopOfTheTable)
{
    // phase.y -0.5 gives int(-30), which wraps to 994; phase.y 16.575 gives
    // int(994.5...) = 994 directly. Both must pose the vertex the same way.
    std::unique_ptr<Mesh> source(pointMesh({{1, 0, 0}, {0, 3, -2}}));
    DeformMesh negative(*source), positive(*source);
    negative.setPhase(Vector3(0, -0.5f, 0));
    positive.setPhase(Vector3(0, 16.575f, 0));
    negative.deform();
    positive.deform();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(negative.vertices[i].x, positive.vertices[i].x);
        EXPECT_EQ(negative.vertices[i].y, positive.vertices[i].y);
        EXPECT_EQ(negative.vertices[i].z, positive.vertices[i].z);
    }
    // And the wrap matters: index 994 is not index 0.
    DeformMesh still(*source);
    still.deform();
    EXPECT_NE(negative.vertices[0].z, still.vertices[0].z);

    // A negative radial index: phase.x -0.1 puts r = 1.5 - 4 below zero for (1, 0, 0).
    DeformMesh inward(*source);
    inward.setPhase(Vector3(-0.1f, 0, 0));
    inward.deform();
    EXPECT_TRUE(std::isfinite(inward.vertices[0].x));
    EXPECT_GT(inward.vertices[0].length(), 3.0f); // still enlarged by the doubled table
}

TEST(DeformMesh, HugeRestPoseValuesStayDefined)
{
    // r far beyond the 32-bit range: a multiple of 1024, so index 0 (sine 0,
    // cosine 2), which quadruples x and leaves y and z at 0.
    std::unique_ptr<Mesh> source(pointMesh({{1e30f, 0, 0}}));
    DeformMesh mesh(*source);
    mesh.deform();
    EXPECT_FLOAT_EQ(mesh.vertices[0].x, 4e30f);
    EXPECT_EQ(mesh.vertices[0].y, 0);
    EXPECT_EQ(mesh.vertices[0].z, 0);
    mesh.restPose()[0].set(std::numeric_limits<float>::quiet_NaN(), 0, 0);
    mesh.deform(); // an owner's NaN gives NaN out, not undefined behaviour
    EXPECT_TRUE(std::isnan(mesh.vertices[0].x));
}

TEST(DeformMesh, IsACopyWithAFreshTransformAndTheSourcesFlags)
{
    RenderFlags flags;
    std::unique_ptr<Mesh> source(pointMesh({{1, 1, 1}}));
    source->setRenderFlags(&flags);
    source->setScale(4);
    source->setName("Blob01");
    DeformMesh mesh(*source);
    EXPECT_EQ(mesh.renderFlags, &flags);
    EXPECT_EQ(mesh.scale.x, 1);
    EXPECT_TRUE(mesh.hasName("Blob01"));
    EXPECT_EQ(mesh.phase.x, 0);
    EXPECT_EQ(mesh.restPose()[0].y, 1);
    Mesh* asMesh = new DeformMesh(*source);
    delete asMesh; // through the base: the table and rest pose go too (ASan checks)
}

} // namespace

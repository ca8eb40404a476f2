// Vector3: the in-place arithmetic the meshes, camera and effects rely on.

#include <gtest/gtest.h>

#include <cmath>

#include "scene/vector3.h"

namespace {

// EXPECT_FLOAT_EQ tolerates a few units in the last place, enough for 0.6 and 0.8 after
// normalising.
void expectVector(const Vector3& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

TEST(Vector3, DefaultIsZeroAndArraysArePackedFloatTriples)
{
    Vector3 v[2];
    expectVector(v[1], 0, 0, 0);
    const float* floats = &v[0].x;
    v[1].set(4, 5, 6);
    // floats[3] and floats[5] are v[1].x and v[1].z: elements follow one another with no padding,
    // so an array reads as consecutive float triples.
    EXPECT_EQ(floats[3], 4);
    EXPECT_EQ(floats[5], 6);
}

TEST(Vector3, NormalizeDividesByTheLengthAndLeavesAZeroVectorZero)
{
    Vector3 v(3, 4, 0);
    EXPECT_FLOAT_EQ(v.length(), 5);
    v.normalize();
    expectVector(v, 0.6f, 0.8f, 0);

    Vector3 zero;
    zero.normalize();
    expectVector(zero, 0, 0, 0);

    // Components whose squares vanish in float have no length either.
    Vector3 tiny(1e-30f, -1e-30f, 0);
    tiny.normalize();
    expectVector(tiny, 0, 0, 0);
}

TEST(Vector3, CrossAllowsTheOutVectorToBeAnOperand)
{
    const Vector3 x(1, 0, 0), y(0, 1, 0);
    Vector3 out;
    x.cross(out, y);
    expectVector(out, 0, 0, 1);

    Vector3 self(1, 0, 0);
    self.cross(self, y); // out is the left operand
    expectVector(self, 0, 0, 1);

    Vector3 other(0, 1, 0);
    // Worked: (2*0-3*1, 3*0-1*0, 1*1-2*0) = (-3,0,1), a result that holds only if other is read in
    // full before being overwritten.
    Vector3(1, 2, 3).cross(other, other); // out is the right operand: (1,2,3) x (0,1,0)
    expectVector(other, -3, 0, 1);
}

TEST(Vector3, ChainedOperationsBuildBillboardCorners)
{
    const Vector3 v(10, 20, 30);
    const Vector3 right(1, 0, 0), up(0, 2, 0);
    Vector3 corner;
    corner = v;
    corner.subtract(right).subtract(up);
    expectVector(corner, 9, 18, 30);
    corner = v;
    corner.add(right).add(up);
    expectVector(corner, 11, 22, 30);
    Vector3 mirrored = v;
    // Each operation returns the vector itself, so calls chain: (10,20,30) scaled by -1 plus
    // (10,20,30) is zero.
    mirrored.scale(-1).add(v);
    expectVector(mirrored, 0, 0, 0);
    Vector3 w;
    w.setAll(2).scale(3);
    expectVector(w, 6, 6, 6);
}

} // namespace

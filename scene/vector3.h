#pragma once
// A point or direction in 3D: three single-precision floats and nothing else,
// so arrays of it go to OpenGL as tightly packed float triples (stride 0).
// Every operation works in place and returns the vector for chaining, except
// length (a float) and cross (writes into an out vector).

struct Vector3 {
    float x = 0;
    float y = 0;
    float z = 0;

    Vector3() = default;
    Vector3(float x, float y, float z) : x(x), y(y), z(z) {}

    Vector3& set(float newX, float newY, float newZ);
    Vector3& setAll(float v);
    Vector3& add(const Vector3& other);
    Vector3& subtract(const Vector3& other);
    Vector3& scale(float s);
    float length() const;
    // out = this x other. Computed into a temporary first, so out may be this
    // vector or other.
    Vector3& cross(Vector3& out, const Vector3& other) const;
    // Divides by the length (multiplies by its reciprocal). A zero vector, whose
    // length has no reciprocal, stays (0, 0, 0): never NaN.
    void normalize();
};

static_assert(sizeof(Vector3) == 12, "arrays of Vector3 are handed to OpenGL with stride 0");

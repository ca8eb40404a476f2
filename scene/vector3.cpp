#include "scene/vector3.h"

#include <cmath>

Vector3& Vector3::set(float newX, float newY, float newZ)
{
    x = newX;
    y = newY;
    z = newZ;
    return *this;
}

Vector3& Vector3::setAll(float v) { return set(v, v, v); }

Vector3& Vector3::add(const Vector3& other)
{
    x += other.x;
    y += other.y;
    z += other.z;
    return *this;
}

Vector3& Vector3::subtract(const Vector3& other)
{
    x -= other.x;
    y -= other.y;
    z -= other.z;
    return *this;
}

Vector3& Vector3::scale(float s)
{
    x *= s;
    y *= s;
    z *= s;
    return *this;
}

float Vector3::length() const { return std::sqrt(x * x + y * y + z * z); }

Vector3& Vector3::cross(Vector3& out, const Vector3& other) const
{
    const Vector3 result(y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x);
    out = result;
    return out;
}

void Vector3::normalize()
{
    const float len = length();
    // A vertex that no face uses sums to a zero normal, and components below
    // about 1e-23 square to nothing in float: both have no direction and stay
    // (0, 0, 0) rather than becoming NaN.
    if (len == 0) {
        setAll(0);
        return;
    }
    scale(1 / len);
}

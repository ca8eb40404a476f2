/*
 * Implements GL 1.1-style matrix arithmetic on column-major Mat4 values, with entry (row, col) at
 * m[col * 4 + row]. translate, scale and rotate post-multiply their matrix in place, and
 * perspective fills out only when it returns true. lookAtRotation builds an orthonormal rotation
 * with the local normalize and cross helpers, and normalMatrix builds an inverse transpose.
 */
#include "fixedgl/matrix.h"

#include <cmath>
#include <cstring>

namespace fixedgl {

Mat4 Mat4::identity()
{
    Mat4 r{};
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
    return r;
}

Mat4 multiply(const Mat4& a, const Mat4& b)
{
    Mat4 p;
    for (int i = 0; i < 4; ++i) {
        // Entry (i, j) sums a(i, k) * b(k, j) for k = 0..3, left to right.
        const float ai0 = a.at(i, 0), ai1 = a.at(i, 1), ai2 = a.at(i, 2), ai3 = a.at(i, 3);
        for (int j = 0; j < 4; ++j)
            p.at(i, j) = ai0 * b.at(0, j) + ai1 * b.at(1, j) + ai2 * b.at(2, j) + ai3 * b.at(3, j);
    }
    return p;
}

void translate(Mat4& mat, float x, float y, float z)
{
    float* m = mat.m;
    // Only column 3 of m * T changes, to m times (x, y, z, 1), and it reads only columns 0 to 2,
    // which are not written. From the identity, (2, 3, 4) gives m[12..14] = 2, 3, 4.
    m[12] = m[0] * x + m[4] * y + m[8] * z + m[12];
    m[13] = m[1] * x + m[5] * y + m[9] * z + m[13];
    m[14] = m[2] * x + m[6] * y + m[10] * z + m[14];
    m[15] = m[3] * x + m[7] * y + m[11] * z + m[15];
}

void scale(Mat4& mat, float x, float y, float z)
{
    float* m = mat.m;
    m[0] *= x; m[4] *= y; m[8] *= z;
    m[1] *= x; m[5] *= y; m[9] *= z;
    m[2] *= x; m[6] *= y; m[10] *= z;
    m[3] *= x; m[7] *= y; m[11] *= z;
}

void rotate(Mat4& mat, float angle, float x, float y, float z)
{
    const float s = std::sin(float(double(angle) * M_PI / 180.0));
    const float c = std::cos(float(double(angle) * M_PI / 180.0));
    Mat4 r = Mat4::identity();
    bool done = false;
    // Rotations about one axis are written out, as the reference does, so their matrices hold
    // exact zeros and ones.
    if (x == 0.0f && y == 0.0f && z != 0.0f) {
        r.at(0, 0) = c;
        r.at(1, 1) = c;
        r.at(0, 1) = z < 0.0f ? s : -s;
        r.at(1, 0) = z < 0.0f ? -s : s;
        done = true;
    } else if (x == 0.0f && z == 0.0f && y != 0.0f) {
        r.at(0, 0) = c;
        r.at(2, 2) = c;
        r.at(0, 2) = y < 0.0f ? -s : s;
        r.at(2, 0) = y < 0.0f ? s : -s;
        done = true;
    } else if (y == 0.0f && z == 0.0f && x != 0.0f) {
        r.at(1, 1) = c;
        r.at(2, 2) = c;
        r.at(1, 2) = x < 0.0f ? s : -s;
        r.at(2, 1) = x < 0.0f ? -s : s;
        done = true;
    }
    // An axis of (0, 0, 0) fails all three tests above and returns below, leaving mat unchanged.
    if (!done) {
        const float mag = std::sqrt(x * x + y * y + z * z);
        if (mag <= 1.0e-4f)
            return; // no axis: no rotation
        x /= mag;
        y /= mag;
        z /= mag;
        const float xx = x * x, yy = y * y, zz = z * z;
        const float xy = x * y, yz = y * z, zx = z * x;
        const float xs = x * s, ys = y * s, zs = z * s;
        const float oneC = 1.0f - c;
        r.at(0, 0) = (oneC * xx) + c;
        r.at(0, 1) = (oneC * xy) - zs;
        r.at(0, 2) = (oneC * zx) + ys;
        r.at(1, 0) = (oneC * xy) + zs;
        r.at(1, 1) = (oneC * yy) + c;
        r.at(1, 2) = (oneC * yz) - xs;
        r.at(2, 0) = (oneC * zx) - ys;
        r.at(2, 1) = (oneC * yz) + xs;
        r.at(2, 2) = (oneC * zz) + c;
    }
    mat = multiply(mat, r);
}

bool perspective(double fovy, double aspect, double zNear, double zFar, Mat4& out)
{
    const double radians = fovy / 2 * M_PI / 180;
    const double deltaZ = zFar - zNear;
    const double sine = std::sin(radians);
    // A zero depth range, half-angle sine or aspect would divide by zero, so false is returned
    // with out untouched.
    if (deltaZ == 0 || sine == 0 || aspect == 0)
        return false;
    const double cotangent = std::cos(radians) / sine;
    // Built in double, rounded to float entry by entry as a double matrix is on its way in.
    double d[16] = {};
    // With fovy 90, aspect 1, zNear 1 and zFar 3, the cotangent is 1, so d[0] = d[5] = 1, d[10] =
    // -2 and d[14] = -3. d[11] = -1 makes clip w minus eye z.
    d[0] = cotangent / aspect;
    d[5] = cotangent;
    d[10] = -(zFar + zNear) / deltaZ;
    d[11] = -1;
    d[14] = -2 * zNear * zFar / deltaZ;
    d[15] = 0;
    for (int i = 0; i < 16; ++i)
        out.m[i] = float(d[i]);
    return true;
}

namespace {

void normalize(float v[3])
{
    const float r = float(std::sqrt(double(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])));
    if (r == 0.0f)
        return;
    v[0] /= r;
    v[1] /= r;
    v[2] /= r;
}

void cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

} // namespace

Mat4 lookAtRotation(double forwardX, double forwardY, double forwardZ, double upX, double upY, double upZ)
{
    float forward[3] = {float(forwardX), float(forwardY), float(forwardZ)};
    float up[3] = {float(upX), float(upY), float(upZ)};
    float side[3];
    normalize(forward);
    // side is forward x up, and up is then rebuilt as side x forward, so the three are orthogonal.
    // An up parallel to forward makes side zero, and normalize leaves it zero.
    cross(forward, up, side);
    normalize(side);
    cross(side, forward, up);

    Mat4 r = Mat4::identity();
    // Rows 0, 1 and 2 are side, up and minus forward, and column 3 stays (0, 0, 0, 1), so there is
    // no translation.
    r.m[0] = side[0];
    r.m[4] = side[1];
    r.m[8] = side[2];
    r.m[1] = up[0];
    r.m[5] = up[1];
    r.m[9] = up[2];
    r.m[2] = -forward[0];
    r.m[6] = -forward[1];
    r.m[10] = -forward[2];
    return r;
}

void normalMatrix(const Mat4& mat, float out[9])
{
    // Inverse of the upper 3x3 by cofactors; its transpose is what normals are multiplied by.
    const float a = mat.at(0, 0), b = mat.at(0, 1), c = mat.at(0, 2);
    const float d = mat.at(1, 0), e = mat.at(1, 1), f = mat.at(1, 2);
    const float g = mat.at(2, 0), h = mat.at(2, 1), i = mat.at(2, 2);
    const float c00 = e * i - f * h, c01 = f * g - d * i, c02 = d * h - e * g;
    const float det = a * c00 + b * c01 + c * c02;
    // A singular upper 3x3 has no inverse, so the identity is written instead.
    if (det == 0.0f) {
        const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::memcpy(out, id, sizeof id);
        return;
    }
    const float inv = 1.0f / det;
    // (M^-1)^T = cofactor matrix / det; column-major out[col * 3 + row].
    const float cof[3][3] = {
        {c00, c01, c02},
        {c * h - b * i, a * i - c * g, b * g - a * h},
        {b * f - c * e, c * d - a * f, a * e - b * d},
    };
    // For a uniform scale by 2, det = 8 and each diagonal cofactor is 4, giving 0.5 on the
    // diagonal.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            out[col * 3 + row] = cof[row][col] * inv;
}

void transformPoint(const Mat4& m, const float in[4], float out[4])
{
    // Uses in[3] as passed, so a point needs w = 1 there. in and out must be distinct arrays,
    // since each row reads all of in.
    for (int row = 0; row < 4; ++row)
        out[row] = m.at(row, 0) * in[0] + m.at(row, 1) * in[1] + m.at(row, 2) * in[2] + m.at(row, 3) * in[3];
}

} // namespace fixedgl

#pragma once
// 4x4 matrices as GL keeps them (column-major, m[col * 4 + row]) with GL 1.1's operations in
// single precision, each product summed in the same order as the reference implementation, so
// the matrices the layer hands to its shaders are the bits a GL 1.1 driver would use.

namespace fixedgl {

struct Mat4 {
    float m[16];

    static Mat4 identity();
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
};

// a * b.
Mat4 multiply(const Mat4& a, const Mat4& b);

// The current matrix m post-multiplied by each operation, as glTranslatef, glScalef, glRotatef.
void translate(Mat4& m, float x, float y, float z);
void scale(Mat4& m, float x, float y, float z);
void rotate(Mat4& m, float angleDegrees, float x, float y, float z);

// GLU's matrices, computed in GLU's own precision. The perspective is built in double and rounded
// entry by entry, as a double matrix is on its way in (false where GLU returns without a change).
// The look-at rotation is computed in float from the view direction (centre - eye, formed in
// double) and the up vector; GLU follows it with a translation by minus the eye.
bool perspective(double fovy, double aspect, double zNear, double zFar, Mat4& out);
Mat4 lookAtRotation(double forwardX, double forwardY, double forwardZ, double upX, double upY, double upZ);

// The upper-left 3x3 of the inverse of m, transposed (column-major), for eye-space normals.
// The identity where m is singular.
void normalMatrix(const Mat4& m, float out[9]);

// x transformed by m (w = 1).
void transformPoint(const Mat4& m, const float in[4], float out[4]);

} // namespace fixedgl

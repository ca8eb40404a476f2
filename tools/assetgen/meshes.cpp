#include "tools/assetgen/meshes.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace assetgen {

namespace {

constexpr float kPi = 3.14159265358979f;

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(Vec3 a) { return std::sqrt(dot(a, a)); }
Vec3 normalize(Vec3 a)
{
    float l = length(a);
    return l > 0 ? a * (1 / l) : a;
}

// Builds a grid surface (cols+1) x (rows+1) vertices from a parametric function, and
// triangulates it with every face turned counter-clockwise seen from the side `outward`
// points to. Zero-area triangles (at poles) are left out.
class GridBuilder {
public:
    explicit GridBuilder(MeshObject& mesh) : mesh_(mesh) {}

    // point(s, t) gives the position for s, t in 0..1; outward(s, t) the outside direction;
    // uv(s, t) the mapping coordinates.
    void add(int cols, int rows, const std::function<Vec3(float, float)>& point,
             const std::function<Vec3(float, float)>& outward, float uScale = 1, float vScale = 1)
    {
        const size_t base = mesh_.vertices.size();
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c <= cols; ++c) {
                float s = float(c) / cols, t = float(r) / rows;
                mesh_.vertices.push_back(point(s, t));
                mesh_.uvs.push_back(s * uScale);
                mesh_.uvs.push_back(t * vScale);
            }
        auto index = [&](int c, int r) { return uint16_t(base + size_t(r) * (cols + 1) + c); };
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                Vec3 out = outward((c + 0.5f) / cols, (r + 0.5f) / rows);
                triangle(index(c, r), index(c + 1, r), index(c + 1, r + 1), out);
                triangle(index(c, r), index(c + 1, r + 1), index(c, r + 1), out);
            }
    }

    void triangle(uint16_t a, uint16_t b, uint16_t c, Vec3 outward)
    {
        Vec3 A = mesh_.vertices[a], B = mesh_.vertices[b], C = mesh_.vertices[c];
        Vec3 n = cross(B - A, C - A);
        if (length(n) < 1e-9f)
            return;
        if (dot(n, outward) < 0)
            std::swap(b, c);
        mesh_.faces.insert(mesh_.faces.end(), {a, b, c});
    }

private:
    MeshObject& mesh_;
};

MeshObject sphere(const std::string& name, float radius, int cols, int rows,
                  const std::function<float(Vec3)>& bump = nullptr)
{
    MeshObject m{name, {}, {}, {}};
    GridBuilder grid(m);
    auto dir = [](float s, float t) {
        float theta = s * 2 * kPi, phi = t * kPi;
        // t = 0 at the bottom (v = 0 is the picture's bottom row), t = 1 at the top.
        return Vec3{std::sin(phi) * std::cos(theta), -std::cos(phi), std::sin(phi) * std::sin(theta)};
    };
    grid.add(
        cols, rows,
        [&](float s, float t) {
            Vec3 d = dir(s, t);
            return d * (radius * (bump ? bump(d) : 1.0f));
        },
        dir);
    return m;
}

// Rounded box: points of a cube pulled halfway to the sphere through them; each side
// carries the whole picture.
MeshObject roundedBox(const std::string& name, float radius, int n)
{
    MeshObject m{name, {}, {}, {}};
    GridBuilder grid(m);
    struct Side {
        Vec3 normal, du, dv;
    };
    const Side sides[6] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    for (const Side& side : sides) {
        auto cube = [&](float s, float t) { return side.normal + side.du * (2 * s - 1) + side.dv * (2 * t - 1); };
        grid.add(
            n, n,
            [&](float s, float t) {
                Vec3 p = cube(s, t);
                return (normalize(p) * 0.5f + p * (0.5f * 0.82f)) * radius;
            },
            [&](float s, float t) { return normalize(cube(s, t)); });
    }
    return m;
}

MeshObject torus(const std::string& name, float major, float minor, int around, int tube)
{
    MeshObject m{name, {}, {}, {}};
    GridBuilder grid(m);
    // Ring in the x-y plane, axis along z: it faces a viewer who looks along z.
    auto centre = [&](float s) { return Vec3{std::cos(s * 2 * kPi), std::sin(s * 2 * kPi), 0}; };
    auto out = [&](float s, float t) {
        float a = t * 2 * kPi;
        return centre(s) * std::cos(a) + Vec3{0, 0, std::sin(a)};
    };
    grid.add(
        around, tube, [&](float s, float t) { return centre(s) * major + out(s, t) * minor; }, out, 2, 1);
    return m;
}

// Cylinder from `base` along the unit vector `axis` for `len`, with end caps. `profile`
// scales the radius along the length (t = 0 at the base).
MeshObject cylinder(const std::string& name, Vec3 base, Vec3 axis, float radius, float len, int segs, int stacks,
                    float uRepeat, float vRepeat, const std::function<float(float)>& profile = nullptr)
{
    MeshObject m{name, {}, {}, {}};
    GridBuilder grid(m);
    Vec3 side1 = std::fabs(axis.x) < 0.9f ? normalize(cross(axis, {1, 0, 0})) : normalize(cross(axis, {0, 1, 0}));
    Vec3 side2 = cross(axis, side1);
    auto radial = [&](float s) {
        float a = s * 2 * kPi;
        return side1 * std::cos(a) + side2 * std::sin(a);
    };
    auto r = [&](float t) { return radius * (profile ? profile(t) : 1.0f); };
    grid.add(
        segs, stacks, [&](float s, float t) { return base + axis * (len * t) + radial(s) * r(t); },
        [&](float s, float) { return radial(s); }, uRepeat, vRepeat);
    // Caps: a fan around a centre vertex, mapped flat.
    for (int end = 0; end < 2; ++end) {
        float t = float(end);
        Vec3 centre = base + axis * (len * t);
        Vec3 outward = end ? axis : axis * -1.0f;
        const uint16_t mid = uint16_t(m.vertices.size());
        m.vertices.push_back(centre);
        m.uvs.insert(m.uvs.end(), {0.5f, 0.5f});
        for (int k = 0; k <= segs; ++k) {
            float s = float(k) / segs;
            Vec3 d = radial(s);
            m.vertices.push_back(centre + d * r(t));
            m.uvs.push_back(0.5f + 0.5f * dot(d, side1));
            m.uvs.push_back(0.5f + 0.5f * dot(d, side2));
        }
        for (int k = 0; k < segs; ++k)
            grid.triangle(mid, uint16_t(mid + 1 + k), uint16_t(mid + 2 + k), outward);
    }
    return m;
}

} // namespace

std::vector<MeshFile> buildMeshes()
{
    std::vector<MeshFile> files;

    // Box-sphere scene: eye 50 units out at 45 degrees (about 20 units of half-height at
    // the origin); a trail of 18 to 32 copies 60 units apart, added together.
    files.push_back({"3ds/kasse_kugle.3ds", {roundedBox("Sphere01", 11.0f, 6)}});

    // Beam scene: a 20 x 4 grid 2 units apart, each copy stretched up to 1.5 x 1.5 x 5,
    // seen from 5 units away: a small sphere.
    files.push_back({"3ds/beam2.3ds", {sphere("Sphere01", 0.5f, 16, 10)}});

    // Blob scene: reshaped by sines of x/25..75, y/20..40, z/15..25 and then deformed,
    // which enlarges about 8 times; the eye is some 1400 units away. A lumpy ball of 50.
    files.push_back({"3ds/blob.3ds", {sphere("Blob01", 50.0f, 32, 20, [](Vec3 d) {
                                           return 1.0f + 0.06f * std::sin(3 * d.x + 1) * std::sin(4 * d.y) +
                                                  0.04f * std::sin(5 * d.z);
                                       })}});

    // Torus scene: tori up to 5600 units away in fog ending at 2500, wobbled by sines of
    // x/20..50 etc., arriving face on (axis along the view direction).
    files.push_back({"3ds/torus.3ds", {torus("Torus01", 100.0f, 36.0f, 28, 12)}});

    // Twist scene: the camera circles the z axis at 350 to 450 units in the plane z = -200
    // (after the reader's mirror: z = +200 in the file), with z as its up direction. Three
    // parallel cylinders around that axis, drawn H/2 times a frame: 96 triangles each.
    {
        MeshFile twist{"3ds/twist.3ds", {}};
        const char* names[3] = {"Cylinder01", "Cylinder02", "Cylinder03"};
        for (int i = 0; i < 3; ++i) {
            float a = i * 2 * kPi / 3;
            Vec3 base{std::cos(a) * 70.0f, std::sin(a) * 70.0f, 60.0f};
            twist.objects.push_back(cylinder(names[i], base, {0, 0, 1}, 32.0f - 4.0f * i, 280.0f, 16, 2, 2, 3));
        }
        files.push_back(std::move(twist));
    }

    // Hair scene: a long thin strand through the origin. The deformation turns each part
    // by an angle that depends on its distance from the origin and enlarges it about 8
    // times, so the strand curls; the eye is 200 to 540 units away.
    files.push_back({"3ds/hair3.3ds", {cylinder("Cylinder05", {-35, 0, 0}, {1, 0, 0}, 2.2f, 70.0f, 10, 48, 1, 6,
                                                [](float t) {
                                                    float e = std::fabs(2 * t - 1);
                                                    return 1.0f - 0.75f * e * e * e * e;
                                                })}});
    return files;
}

namespace {

class ChunkWriter {
public:
    void open(uint16_t id)
    {
        starts_.push_back(out_.size());
        u16(id);
        u32(0);
    }
    void close()
    {
        size_t start = starts_.back();
        starts_.pop_back();
        uint32_t len = uint32_t(out_.size() - start);
        for (int i = 0; i < 4; ++i)
            out_[start + 2 + i] = uint8_t(len >> (8 * i));
    }
    void u16(uint16_t v) { out_.insert(out_.end(), {uint8_t(v), uint8_t(v >> 8)}); }
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out_.push_back(uint8_t(v >> (8 * i)));
    }
    void f32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(v);
    }
    void text(const std::string& s)
    {
        out_.insert(out_.end(), s.begin(), s.end());
        out_.push_back(0);
    }
    std::vector<uint8_t> take() { return std::move(out_); }

private:
    std::vector<uint8_t> out_;
    std::vector<size_t> starts_;
};

} // namespace

std::vector<uint8_t> encode3ds(const MeshFile& file)
{
    ChunkWriter w;
    w.open(0x4D4D);
    w.open(0x0002); // file version
    w.u32(3);
    w.close();
    w.open(0x3D3D);
    w.open(0x3D3E); // mesh version
    w.u32(3);
    w.close();
    w.open(0x0100); // master scale
    w.f32(1.0f);
    w.close();
    for (const MeshObject& m : file.objects) {
        w.open(0x4000);
        w.text(m.name);
        w.open(0x4100);
        w.open(0x4110);
        w.u16(uint16_t(m.vertices.size()));
        for (const Vec3& v : m.vertices) {
            w.f32(v.x);
            w.f32(v.y);
            w.f32(v.z);
        }
        w.close();
        w.open(0x4140);
        w.u16(uint16_t(m.vertices.size()));
        for (float f : m.uvs)
            w.f32(f);
        w.close();
        w.open(0x4160); // local axes: identity, origin 0
        for (float f : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f})
            w.f32(f);
        w.close();
        w.open(0x4120);
        w.u16(uint16_t(m.faces.size() / 3));
        for (size_t i = 0; i < m.faces.size(); i += 3) {
            w.u16(m.faces[i]);
            w.u16(m.faces[i + 1]);
            w.u16(m.faces[i + 2]);
            w.u16(0x0007); // edge visibility flags
        }
        w.open(0x4150); // smoothing groups: all faces in group 1
        for (size_t i = 0; i < m.faces.size(); i += 3)
            w.u32(1);
        w.close();
        w.close(); // faces
        w.close(); // triangle mesh
        w.close(); // object
    }
    w.close(); // editor
    w.close(); // main
    return w.take();
}

} // namespace assetgen

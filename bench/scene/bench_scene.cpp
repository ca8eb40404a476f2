// Per-frame costs of the deforming meshes: DeformMesh::deform followed by
// Mesh::computeNormals on a mesh of about 10,000 vertices (what the hair and
// blob scenes do every frame), and one Mesh::draw of such a mesh on the GL
// driver in use (textured plus environment-mapped, as those scenes draw it).

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "image/image_texture.h"
#include "platform/gl_extensions.h"
#include "platform/offscreen_context.h"
#include "scene/deform_mesh.h"
#include "scene/render_flags.h"

namespace {

// A closed sphere of radius 40 with 100 x 100 vertices: 10,000 vertices, about 19,600 faces.
std::unique_ptr<Mesh> sphere()
{
    constexpr uint32_t rings = 100, segments = 100;
    auto mesh = std::make_unique<Mesh>(rings * segments, (rings - 1) * segments * 2);
    for (uint32_t r = 0; r < rings; ++r) {
        const double theta = M_PI * r / (rings - 1);
        for (uint32_t s = 0; s < segments; ++s) {
            const double phi = 2 * M_PI * s / segments;
            const uint32_t i = r * segments + s;
            mesh->vertices[i].set(float(40 * std::sin(theta) * std::cos(phi)), float(40 * std::cos(theta)),
                                  float(40 * std::sin(theta) * std::sin(phi)));
            mesh->texCoords[i] = {float(s) / segments, float(r) / rings};
        }
    }
    uint32_t f = 0;
    for (uint32_t r = 0; r + 1 < rings; ++r)
        for (uint32_t s = 0; s < segments; ++s) {
            const uint32_t a = r * segments + s, b = r * segments + (s + 1) % segments;
            const uint32_t c = a + segments, d = b + segments;
            mesh->faces[f++] = {a, c, b};
            mesh->faces[f++] = {b, c, d};
        }
    return mesh;
}

void deformAndNormals(benchmark::State& state)
{
    auto source = sphere();
    DeformMesh mesh(*source);
    float p = 0;
    for (auto _ : state) {
        p += 0.016f;
        mesh.setPhase(Vector3(std::sin(p) * 10, std::cos(p * 0.33333334f) * 15, std::sin(p * 0.25f) * 10));
        mesh.deform();
        mesh.computeNormals();
        benchmark::DoNotOptimize(mesh.normals[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * mesh.vertexCount);
    state.counters["vertices"] = mesh.vertexCount;
}
BENCHMARK(deformAndNormals)->Unit(benchmark::kMicrosecond);

void deformOnly(benchmark::State& state)
{
    auto source = sphere();
    DeformMesh mesh(*source);
    for (auto _ : state) {
        mesh.deform();
        benchmark::DoNotOptimize(mesh.vertices[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * mesh.vertexCount);
}
BENCHMARK(deformOnly)->Unit(benchmark::kMicrosecond);

void drawOnGl(benchmark::State& state)
{
    platform::OffscreenContext context;
    if (!context.open(640, 480) || !loadGlExtensions()) {
        state.SkipWithError("no GL context");
        return;
    }
    uint8_t pixels[64 * 64 * 3];
    for (int i = 0; i < 64 * 64 * 3; ++i)
        pixels[i] = uint8_t(i * 7);
    ImageTexture base, env;
    base.uploadRgb(pixels, 64, 64);
    env.uploadRgb(pixels, 64, 64);
    RenderFlags flags;
    flags.enable(RenderFlags::Textured);
    flags.enable(RenderFlags::EnvMapped);
    flags.enable(RenderFlags::CullFront);
    flags.setTexture(&base);
    flags.setEnvTexture(&env);
    auto mesh = sphere();
    mesh->computeNormals();
    mesh->setRenderFlags(&flags);
    glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-50, 50, -50, 50, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (auto _ : state) {
        mesh->draw();
        glFinish(); // the cost includes the driver's rasterising, not only the submission
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * mesh->vertexCount);
    state.counters["faces"] = mesh->faceCount;
}
// Wall time: the driver rasterises on threads of its own.
BENCHMARK(drawOnGl)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

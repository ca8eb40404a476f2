// Each generated mesh, loaded from the packed archive through the show's reader and drawn
// through Mesh::draw on real GL: with CullFront (as every scene that culls sets it) the
// surface that remains is the one nearer the viewer, from any side.

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/offscreen_context.h"
#include "scene/mesh.h"
#include "scene/model.h"
#include "scene/render_flags.h"

namespace {

// For each listed mesh, the test finds the vertex centroid and the reach, which is the largest
// distance of any vertex from that centroid. It places the eye three reaches away along each of
// five directions and draws the mesh twice into a 64×64 offscreen depth buffer, once culling front
// faces and once culling back faces. Where both passes cover a pixel, the front-culled depth must
// be the smaller one in at least 95 percent of those pixels.
constexpr int kSize = 64;
const std::string kArchive = std::string(SHOW_RUN_DIR) + "/megadata.rar";

// The flags live on this function's stack, and the mesh only holds a pointer to them.
std::vector<float> drawDepth(Mesh& mesh, unsigned cullSwitch, const double eye[3], const double centre[3], double reach)
{
    RenderFlags flags;
    flags.enable(RenderFlags::Lit);
    flags.enable(cullSwitch);
    mesh.setRenderFlags(&flags);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The near and far planes scale with reach, and the eye sits 3 reaches from the centre, so the
    // mesh lies 2 to 4 reaches away and always falls between them. For example, with reach 10 the
    // planes are at 0.5 and 100, and the mesh lies between 20 and 40.
    gluPerspective(45.0, 1.0, reach * 0.05, reach * 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye[0], eye[1], eye[2], centre[0], centre[1], centre[2], 0, 1, 0);
    mesh.draw();
    glFinish();
    std::vector<float> depth(kSize * kSize);
    // The depth was cleared to 1.0, so a value of 1.0 marks a pixel the mesh left uncovered.
    glReadPixels(0, 0, kSize, kSize, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    glDisable(GL_DEPTH_TEST);
    // The pointer must be cleared before `flags` goes out of scope on return.
    mesh.setRenderFlags(nullptr);
    return depth;
}

struct Case {
    const char* member;
    const char* name;
};

TEST(AssetMeshesGl, FrontFaceCullingKeepsTheNearSideFromEveryDirection)
{
    platform::OffscreenContext context;
    ASSERT_TRUE(context.open(kSize, kSize));
    const Case cases[] = {
        {"3ds/kasse_kugle.3ds", "Sphere01"}, {"3ds/beam2.3ds", "Sphere01"},     {"3ds/blob.3ds", "Blob01"},
        {"3ds/torus.3ds", "Torus01"},        {"3ds/twist.3ds", "Cylinder01"},   {"3ds/twist.3ds", "Cylinder02"},
        {"3ds/twist.3ds", "Cylinder03"},     {"3ds/hair3.3ds", "Cylinder05"},
    };
    const double directions[][3] = {{0, 0, -1}, {0, 0, 1}, {1, 0.3, 0}, {-0.4, 1, 0.5}, {0.3, -1, -0.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + c.name);
        Model model;
        model.loadFromArchive(kArchive.c_str(), c.member, {&c.name, 1});
        Mesh* mesh = model.find(c.name);
        ASSERT_NE(mesh, nullptr);
        double centre[3] = {0, 0, 0}, reach = 0;
        // The centre is the plain mean of the vertices, not the middle of a bounding box.
        for (uint32_t i = 0; i < mesh->vertexCount; ++i) {
            centre[0] += mesh->vertices[i].x / mesh->vertexCount;
            centre[1] += mesh->vertices[i].y / mesh->vertexCount;
            centre[2] += mesh->vertices[i].z / mesh->vertexCount;
        }
        for (uint32_t i = 0; i < mesh->vertexCount; ++i)
            reach = std::max(reach, std::hypot(mesh->vertices[i].x - centre[0], mesh->vertices[i].y - centre[1],
                                               mesh->vertices[i].z - centre[2]));
        for (const auto& d : directions) {
            SCOPED_TRACE("from " + std::to_string(d[0]) + "," + std::to_string(d[1]) + "," + std::to_string(d[2]));
            const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            // Dividing by `len` makes the eye distance exactly 3 reaches whatever the direction's
            // length. For example, direction (0,0,-1) with reach 10 puts the eye 30 below the
            // centre in z.
            const double eye[3] = {centre[0] + d[0] / len * reach * 3, centre[1] + d[1] / len * reach * 3,
                                   centre[2] + d[2] / len * reach * 3};
            std::vector<float> front = drawDepth(*mesh, RenderFlags::CullFront, eye, centre, reach);
            std::vector<float> back = drawDepth(*mesh, RenderFlags::CullBack, eye, centre, reach);
            size_t both = 0, nearer = 0;
            for (size_t i = 0; i < front.size(); ++i)
                if (front[i] < 1.0f && back[i] < 1.0f) {
                    ++both;
                    nearer += front[i] < back[i];
                }
            EXPECT_GT(both, 20u); // the mesh is in view (a thin strand seen end on covers little)
            // This is an integer form of nearer/both ≥ 0.95; for example, 200 shared pixels need
            // at least 190 nearer.
            EXPECT_GE(nearer * 100, both * 95) << "of " << both << " pixels only " << nearer << " nearer";
        }
    }
}

} // namespace

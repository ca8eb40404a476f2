// Mesh::draw and its passes on real Mesa: culling, transform, blending, the
// surface passes, billboards, the lit pass, wireframes, and the GL state each
// leaves behind.

#include <cmath>
#include <string>
#include <vector>

#include "scene/mesh.h"
#include "scene/render_flags.h"
#include "tests/scene/gl_fixture.h"

namespace {

// A triangle around the frame's centre, counter-clockwise on screen (front
// facing) with identity matrices.
void makeCentreTriangle(Mesh& mesh)
{
    // Three vertices and one face. With identity matrices and the 64-pixel window the other tests
    // map through (v + 1) * 32, the corners land at pixels (16, 16), (48, 16) and (32, 48). The
    // probe pixel (32, 28) therefore lies inside: at row 28 the triangle spans x 22 to 42.
    mesh.allocate(3, 1);
    mesh.vertices[0].set(-0.5f, -0.5f, 0);
    mesh.vertices[1].set(0.5f, -0.5f, 0);
    mesh.vertices[2].set(0, 0.5f, 0);
    mesh.texCoords[0] = {0, 0};
    mesh.texCoords[1] = {1, 0};
    mesh.texCoords[2] = {0.5f, 1};
    mesh.faces[0] = {0, 1, 2};
    mesh.computeNormals();
}

// Calls the passes through, noting which ran and the blend, depth-mask and
// alpha-test state they ran under.
class RecordingMesh : public Mesh {
public:
    // A snapshot of the GL state at the moment a pass is entered, taken before the base pass runs.
    // It shows what draw set up around the pass, not what the pass changes inside itself.
    struct State {
        bool blend;
        int blendSrc, blendDst;
        bool depthMask;
        bool alphaTest;
        int alphaFunc;
        float alphaRef;
    };
    std::vector<std::string> passes;
    std::vector<State> states;

    // Appends the pass name and its state snapshot in step, so passes[i] and states[i] always
    // describe the same call.
    void note(const char* pass)
    {
        passes.push_back(pass);
        // Value-initialised, so any field a query leaves unwritten compares as zero rather than
        // garbage.
        State s{};
        s.blend = glIsEnabled(GL_BLEND);
        glGetIntegerv(GL_BLEND_SRC, &s.blendSrc);
        glGetIntegerv(GL_BLEND_DST, &s.blendDst);
        // GL_DEPTH_WRITEMASK is read as a GLboolean and converted, so the field can be compared
        // directly with the expected bool.
        GLboolean mask;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        s.depthMask = mask;
        s.alphaTest = glIsEnabled(GL_ALPHA_TEST);
        glGetIntegerv(GL_ALPHA_TEST_FUNC, &s.alphaFunc);
        glGetFloatv(GL_ALPHA_TEST_REF, &s.alphaRef);
        states.push_back(s);
    }
    // The comma operator records first and then calls the base pass, so each overridden pass still
    // draws exactly as Mesh would.
    void drawTextured() override { note("textured"), Mesh::drawTextured(); }
    void drawEnvMapped() override { note("envMapped"), Mesh::drawEnvMapped(); }
    void drawTexturedEnvMapped() override { note("texturedEnvMapped"), Mesh::drawTexturedEnvMapped(); }
    void drawBillboards() override { note("billboards"), Mesh::drawBillboards(); }
    void drawLit() override { note("lit"), Mesh::drawLit(); }
    void drawWireframe() override { note("wireframe"), Mesh::drawWireframe(); }
};

// Builds a record with each listed switch enabled and no texture, colour or size set; callers add
// those themselves.
RenderFlags flagsWith(std::initializer_list<unsigned> switches)
{
    RenderFlags flags;
    for (unsigned s : switches)
        flags.enable(s);
    return flags;
}

using DrawPasses = GlTest;

// Each case presets the cull mode, draws the front-facing triangle and reads the red channel at
// the probe pixel: 255 means the face survived culling. With neither cull switch the caller's mode
// still applies, so a preset GL_FRONT hides the triangle. With NoCull the triangle shows, yet the
// mode is still set by whichever cull switch accompanies it.
TEST_F(DrawPasses, CullingCombinations)
{
    auto white = solidTexture(255, 255, 255);
    // The textured pass leaves GL_TEXTURE_2D as the caller had it (see the textured test), so the
    // caller switches it on here.
    glEnable(GL_TEXTURE_2D);
    struct Case {
        const char* what;
        std::initializer_list<unsigned> switches;
        GLenum modeBefore;
        bool frontFaceShows;
        GLenum modeAfter;
    };
    const Case cases[] = {
        {"neither: the mode left before (back)", {}, GL_BACK, true, GL_BACK},
        {"neither: the mode left before (front)", {}, GL_FRONT, false, GL_FRONT},
        {"CullFront", {RenderFlags::CullFront}, GL_BACK, false, GL_FRONT},
        {"CullBack", {RenderFlags::CullBack}, GL_FRONT, true, GL_BACK},
        {"CullFront and CullBack: back wins", {RenderFlags::CullFront, RenderFlags::CullBack}, GL_FRONT, true, GL_BACK},
        {"NoCull with CullFront", {RenderFlags::NoCull, RenderFlags::CullFront}, GL_BACK, true, GL_FRONT},
        {"NoCull with CullBack", {RenderFlags::NoCull, RenderFlags::CullBack}, GL_FRONT, true, GL_BACK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case so a triangle drawn by an earlier case cannot make a later one look
        // visible.
        glClear(GL_COLOR_BUFFER_BIT);
        glCullFace(c.modeBefore);
        RenderFlags flags = flagsWith(c.switches);
        flags.enable(RenderFlags::Textured);
        flags.setTexture(white.get());
        Mesh mesh;
        makeCentreTriangle(mesh);
        mesh.setRenderFlags(&flags);
        mesh.draw();
        EXPECT_EQ(pixel(32, 28)[0], c.frontFaceShows ? 255 : 0);
        // Whatever the case, draw leaves face culling switched off.
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
        EXPECT_EQ(integer(GL_CULL_FACE_MODE), int(c.modeAfter));
    }
}

// An empty record runs no pass and draws nothing, yet draw still goes through its culling and
// transform set-up. Both are undone: the stack depth is restored and culling ends off.
TEST_F(DrawPasses, NoSwitchesStillCullAndTransformButDrawNothing)
{
    RenderFlags flags;
    RecordingMesh mesh;
    makeCentreTriangle(mesh);
    mesh.setRenderFlags(&flags);
    // Enabled beforehand so that finding it off afterwards proves draw switched it off, rather
    // than it never having been on.
    glEnable(GL_CULL_FACE);
    glPushMatrix();
    const int depth = stackDepth();
    mesh.draw();
    EXPECT_TRUE(mesh.passes.empty());
    EXPECT_EQ(pixel(32, 28), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(stackDepth(), depth);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE)); // switched on, then off at the end

    // Without a record nothing at all happens.
    Mesh bare;
    // This mesh never gets setRenderFlags, so draw returns before touching any state; culling
    // stays as the caller left it.
    makeCentreTriangle(bare);
    glEnable(GL_CULL_FACE);
    bare.draw();
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(DrawPasses, VerticesAreDrawnAtTranslateRotateXYZScale)
{
    RenderFlags flags = flagsWith({RenderFlags::Wireframe});
    struct Case {
        const char* what;
        Vector3 rotation;
        Vector3 position;
        float scale;
        float x, y; // where the vertex (0.8, 0, 0) lands, in window pixels
    };
    // Window coordinates are (ndc + 1) * 32. The first case's (0.3, 0.4) gives pixel (41.6, 44.8).
    // The second case's 0.8 * 0.7071 = 0.566 gives (50.1, 50.1) on both axes.
    const Case cases[] = {
        // S: (0.4, 0, 0); Rz 90: (0, 0.4, 0); T: (0.3, 0.4, 0)
        {"scale, then rotation, then translation", {0, 0, 90}, {0.3f, 0, 0}, 0.5f, (0.3f + 1) * 32, (0.4f + 1) * 32},
        // Ry 45 first: (0.566, 0, -0.566); then Rx 90: (0.566, 0.566, 0)
        {"rotation about y before x", {90, 45, 0}, {0, 0, 0}, 1, (0.8f * std::sqrt(0.5f) + 1) * 32,
         (0.8f * std::sqrt(0.5f) + 1) * 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only vertex 0 is set; the wireframe's first line starts at it, so lines[0].vertices[0]
        // is its transformed position.
        Mesh mesh(3, 1);
        mesh.vertices[0].set(0.8f, 0, 0);
        mesh.faces[0] = {0, 1, 2};
        mesh.setRenderFlags(&flags);
        mesh.setRotation(c.rotation.x, c.rotation.y, c.rotation.z);
        mesh.setPosition(c.position.x, c.position.y, c.position.z);
        mesh.setScale(c.scale);
        // Taken before the draw, so an unbalanced push inside draw would show as a larger depth
        // afterwards.
        const int depth = stackDepth();
        // Feedback reports where the draw's vertices would rasterize without writing pixels.
        const auto lines = feedback([&] { mesh.draw(); });
        ASSERT_EQ(lines.size(), 3u); // a-b, b-c, c-a
        EXPECT_NEAR(lines[0].vertices[0].x, c.x, 0.01);
        EXPECT_NEAR(lines[0].vertices[0].y, c.y, 0.01);
        EXPECT_EQ(stackDepth(), depth);
    }
}

TEST_F(DrawPasses, BlendDepthMaskAndAlphaTestDuringAndAfterThePasses)
{
    auto white = solidTexture(255, 255, 255);
    struct Case {
        const char* what;
        std::initializer_list<unsigned> switches;
        bool blend;
        int src, dst;
        bool depthMask;
        bool alphaTest;
    };
    const Case cases[] = {
        {"Additive", {RenderFlags::Additive}, true, GL_ONE, GL_ONE, true, false},
        {"Transparent", {RenderFlags::Transparent}, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, false},
        {"TransparentAdditive", {RenderFlags::TransparentAdditive}, true, GL_ONE, GL_ONE, false, false},
        {"Additive with Transparent", {RenderFlags::Additive, RenderFlags::Transparent}, true, GL_SRC_ALPHA,
         GL_ONE_MINUS_SRC_ALPHA, false, false},
        {"AlphaTest", {RenderFlags::AlphaTest}, false, GL_ONE, GL_ZERO, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset on every case so one case's blend function cannot leak into the next. For
        // AlphaTest, which does not blend, it is also the value the check after the draw expects.
        glBlendFunc(GL_ONE, GL_ZERO);
        RenderFlags flags = flagsWith(c.switches);
        flags.enable(RenderFlags::Textured);
        flags.setTexture(white.get());
        RecordingMesh mesh;
        makeCentreTriangle(mesh);
        mesh.setRenderFlags(&flags);
        mesh.draw();
        // Only the textured pass is switched on, so exactly one snapshot exists and it is that
        // pass's.
        ASSERT_EQ(mesh.states.size(), 1u);
        const RecordingMesh::State& s = mesh.states[0];
        EXPECT_EQ(s.blend, c.blend);
        if (c.blend) {
            EXPECT_EQ(s.blendSrc, c.src);
            EXPECT_EQ(s.blendDst, c.dst);
        }
        EXPECT_EQ(s.depthMask, c.depthMask);
        EXPECT_EQ(s.alphaTest, c.alphaTest);
        if (c.alphaTest) {
            EXPECT_EQ(s.alphaFunc, GL_GREATER);
            // With GL_GREATER against 0.5, only fragments whose alpha is above 0.5 survive; alpha
            // exactly 0.5 is discarded.
            EXPECT_FLOAT_EQ(s.alphaRef, 0.5f);
        }
        // Afterwards: blending off, depth writes on, alpha test off; the blend
        // function stays as the draw set it.
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        GLboolean mask;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_TRUE(mask);
        EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
        EXPECT_EQ(integer(GL_BLEND_SRC), c.src);
    }

    // A draw that does not blend leaves the caller's blending alone.
    glEnable(GL_BLEND);
    RenderFlags plain = flagsWith({RenderFlags::Textured});
    plain.setTexture(white.get());
    Mesh mesh;
    makeCentreTriangle(mesh);
    mesh.setRenderFlags(&plain);
    mesh.draw();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(DrawPasses, TexturedDrawsTheBaseTextureFromTheArraysAndUnbinds)
{
    auto orange = solidTexture(255, 128, 0);
    glEnable(GL_TEXTURE_2D);
    // Normal and colour arrays are on beforehand. Finding them off afterwards shows the textured
    // draw switches them off, while it leaves the vertex and texture-coordinate arrays on.
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    RenderFlags flags = flagsWith({RenderFlags::Textured});
    flags.setTexture(orange.get());
    Mesh mesh;
    makeCentreTriangle(mesh);
    mesh.setRenderFlags(&flags);
    mesh.draw();
    EXPECT_EQ(pixel(32, 28), (std::array<int, 3>{255, 128, 0}));
    // The pass binds the base texture and unbinds it afterwards, leaving texture name 0 bound.
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), 0);
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)); // the caller's
}

TEST_F(DrawPasses, EnvMappedGeneratesSphereMapCoordinatesThenSwitchesThemOff)
{
    auto cyan = solidTexture(0, 255, 255);
    glEnable(GL_TEXTURE_2D);
    RenderFlags flags = flagsWith({RenderFlags::EnvMapped});
    flags.setEnvTexture(cyan.get());
    RecordingMesh mesh;
    makeCentreTriangle(mesh);
    mesh.setRenderFlags(&flags);
    mesh.draw();
    // EnvMapped alone runs only its own pass, not the textured one.
    EXPECT_EQ(mesh.passes, (std::vector<std::string>{"envMapped"}));
    EXPECT_EQ(pixel(32, 28), (std::array<int, 3>{0, 255, 255}));
    // Texture generation is switched off afterwards, but the generation mode stays GL_SPHERE_MAP.
    // Sphere mapping reads normals, and the normal array is left enabled.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
    GLint mode = 0;
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &mode);
    EXPECT_EQ(mode, GL_SPHERE_MAP);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), 0);
    EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
}

TEST_F(DrawPasses, TexturedWithEnvMappedIsOneTwoUnitPass)
{
    auto base = solidTexture(255, 128, 0);
    auto env = solidTexture(128, 255, 255);
    // Disabled here so the cyan-orange result can only come from the pass enabling texturing on
    // unit 0 itself.
    glDisable(GL_TEXTURE_2D); // the pass enables it on unit 0 itself
    RenderFlags flags = flagsWith({RenderFlags::Textured, RenderFlags::EnvMapped});
    flags.setTexture(base.get());
    flags.setEnvTexture(env.get());
    RecordingMesh mesh;
    makeCentreTriangle(mesh);
    mesh.setRenderFlags(&flags);
    mesh.draw();
    EXPECT_EQ(mesh.passes, (std::vector<std::string>{"texturedEnvMapped"}));

    // Both units modulate: base times environment.
    const auto p = pixel(32, 28);
    // Modulating the two solid textures gives 255 * 128 / 255 = 128 for red, 128 * 255 / 255 = 128
    // for green, and 0 * 255 / 255 = 0 for blue.
    EXPECT_NEAR(p[0], 128, 2);
    EXPECT_NEAR(p[1], 128, 2);
    EXPECT_EQ(p[2], 0);

    // Left behind: unit 0 active, texturing on there with nothing bound; the
    // environment texture still bound on unit 1 with texturing off there.
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), 0);
    // Unit 1's state can only be queried with unit 1 active. The switch back afterwards keeps the
    // fixture's later calls on unit 0.
    glext::activeTextureARB(GL_TEXTURE1_ARB);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(GLuint(integer(GL_TEXTURE_BINDING_2D)), env->name);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
    glext::activeTextureARB(GL_TEXTURE0_ARB);

    // The base texture keeps nearest filtering for good; the environment
    // texture keeps its linear filtering.
    GLint mag = 0, min = 0;
    // Binding each texture again reads back the filters the draw left on it.
    base->bind();
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    EXPECT_EQ(mag, GL_NEAREST);
    EXPECT_EQ(min, GL_NEAREST);
    env->bind();
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    EXPECT_EQ(mag, GL_LINEAR);
    // Leaves name 0 bound, as the draw itself did.
    env->unbind();
}

// The driver hands quads to feedback as two triangles each; the distinct
// corners (position and texture coordinate) are the quads' vertices.
std::vector<GlTest::FeedbackVertex> distinctCorners(const std::vector<GlTest::Primitive>& primitives)
{
    std::vector<GlTest::FeedbackVertex> corners;
    for (const auto& p : primitives)
        for (const auto& v : p.vertices) {
            bool seen = false;
            for (const auto& c : corners)
                seen = seen || (c.x == v.x && c.y == v.y && c.s == v.s && c.t == v.t);
            if (!seen)
                corners.push_back(v);
        }
    return corners;
}

// Position gets a tolerance of 0.01 pixels, while texture coordinates, always 0 or 1 at quad
// corners, must match exactly.
bool hasCorner(const std::vector<GlTest::FeedbackVertex>& corners, float x, float y, float s, float t)
{
    for (const auto& c : corners)
        if (std::fabs(c.x - x) < 0.01f && std::fabs(c.y - y) < 0.01f && c.s == s && c.t == t)
            return true;
    return false;
}

TEST_F(DrawPasses, BillboardsAreViewerFacingQuadsAtEveryVertex)
{
    auto white = solidTexture(255, 255, 255);
    RenderFlags flags = flagsWith({RenderFlags::Billboards});
    flags.setTexture(white.get());
    flags.setBillboardSize(0.125f);
    Mesh mesh(3, 0);
    mesh.vertices[1].set(0.5f, 0.5f, 0);
    mesh.vertices[2].set(-0.5f, 0.25f, 0);
    mesh.setRenderFlags(&flags);
    // Red is set before the draw. Every corner reporting white (the sum 4) and white being current
    // afterwards shows the pass sets its own colour.
    glColor4f(1, 0, 0, 1);
    const auto primitives = feedback([&] { mesh.draw(); });
    // Three vertices give three quads of two triangles each.
    EXPECT_EQ(primitives.size(), 6u); // a quad per vertex, two triangles each
    const auto corners = distinctCorners(primitives);
    EXPECT_EQ(corners.size(), 12u); // 4N
    // Around every vertex: (-,-) with (0,0), (+,-) with (1,0), (+,+) with
    // (1,1), (-,+) with (0,1); every corner white.
    const float h = 0.125f * 32;
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const float cx = (mesh.vertices[i].x + 1) * 32, cy = (mesh.vertices[i].y + 1) * 32;
        EXPECT_TRUE(hasCorner(corners, cx - h, cy - h, 0, 0));
        EXPECT_TRUE(hasCorner(corners, cx + h, cy - h, 1, 0));
        EXPECT_TRUE(hasCorner(corners, cx + h, cy + h, 1, 1));
        EXPECT_TRUE(hasCorner(corners, cx - h, cy + h, 0, 1));
    }
    for (const auto& c : corners)
        EXPECT_EQ(c.r + c.g + c.b + c.a, 4.0f);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[1], 1.0f); // white left behind
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), 0);
}

TEST_F(DrawPasses, ABillboardOfSize1AtTheOriginSpansMinusOneToOneWhateverTheRotation)
{
    RenderFlags flags = flagsWith({RenderFlags::Billboards});
    // No setBillboardSize here: the checks below need the quad to span ±1, which fills the
    // 64-pixel window.
    Mesh mesh(1, 0);
    mesh.setRenderFlags(&flags);
    for (float angle : {0.0f, 60.0f}) {
        SCOPED_TRACE(angle);
        // glRotatef multiplies onto the current matrix, so without the reset the second angle
        // would compound the first.
        glLoadIdentity();
        glRotatef(angle, 0, 1, 0);
        glRotatef(angle / 2, 1, 0, 0);
        const auto corners = distinctCorners(feedback([&] { mesh.draw(); }));
        ASSERT_EQ(corners.size(), 4u);
        // (-1, -1, 0) to (1, 1, 0) is the whole 64 x 64 window, at the depth of z = 0.
        EXPECT_TRUE(hasCorner(corners, 0, 0, 0, 0));
        EXPECT_TRUE(hasCorner(corners, 64, 0, 1, 0));
        EXPECT_TRUE(hasCorner(corners, 64, 64, 1, 1));
        EXPECT_TRUE(hasCorner(corners, 0, 64, 0, 1));
        // Depth 0.5 is normalised z = 0 under the default depth range of 0 to 1: the quad stays in
        // the plane through its vertex despite the rotation.
        for (const auto& c : corners)
            EXPECT_NEAR(c.z, 0.5, 0.001);
    }
    // Leaves the modelview as the test found it for the fixture's later use.
    glLoadIdentity();
}

TEST_F(DrawPasses, LitPassSendsThePositionTimesItsLengthAsTheNormal)
{
    RenderFlags flags = flagsWith({RenderFlags::Lit});
    flags.setColor(0.25f, 0.5f, 0.75f, 1);
    Mesh mesh(3, 1);
    mesh.vertices[0].set(-0.5f, -0.5f, 0);
    mesh.vertices[1].set(0.5f, -0.5f, 0);
    mesh.vertices[2].set(0, 0, 2);
    mesh.faces[0] = {0, 1, 2};
    mesh.setRenderFlags(&flags);
    mesh.setPosition(0.25f, 0.5f, -0.75f);
    mesh.setScale(0.25f); // inside the clip volume; the normal uses the unscaled position
    const auto triangles = feedback([&] { mesh.draw(); });
    ASSERT_EQ(triangles.size(), 1u);
    // One triangle of three vertices reaches feedback; the scaled vertex (0, 0, 2) lands at z = 2
    // * 0.25 - 0.75 = -0.25, inside the clip volume.
    EXPECT_EQ(triangles[0].vertices.size(), 3u); // three normal-vertex pairs

    // The last pair sent: vertex (0, 0, 2) with normal (0, 0, 4).
    GLfloat normal[3];
    // The current normal after the draw is the last one sent: vertex (0, 0, 2) has length 2,
    // giving 2 * (0, 0, 2) = (0, 0, 4).
    glGetFloatv(GL_CURRENT_NORMAL, normal);
    EXPECT_FLOAT_EQ(normal[0], 0);
    EXPECT_FLOAT_EQ(normal[1], 0);
    EXPECT_FLOAT_EQ(normal[2], 4);

    // A positional light at the mesh's own origin, in eye coordinates.
    GLfloat light[4];
    // Light positions are stored in eye coordinates. The mesh origin under its translation gives
    // (0.25, 0.5, -0.75, 1), whatever the scale.
    glGetLightfv(GL_LIGHT0, GL_POSITION, light);
    EXPECT_FLOAT_EQ(light[0], 0.25f);
    EXPECT_FLOAT_EQ(light[1], 0.5f);
    EXPECT_FLOAT_EQ(light[2], -0.75f);
    EXPECT_FLOAT_EQ(light[3], 1);

    // Afterwards lighting and normalisation are off, but GL_LIGHT0 stays enabled and the record's
    // colour stays current.
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_NORMALIZE));
    EXPECT_EQ(integer(GL_SHADE_MODEL), GL_SMOOTH);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[2], 0.75f);
}

TEST_F(DrawPasses, WireframeDrawsEachEdgeInTheLineColourAndLeavesTexturesAlone)
{
    auto texture = solidTexture(1, 2, 3);
    // Bound beforehand so the final check shows the wireframe pass neither unbinds nor replaces
    // the caller's texture.
    texture->bind();
    RenderFlags flags = flagsWith({RenderFlags::Wireframe});
    flags.setLineColor(0, 1, 0, 1);
    Mesh mesh;
    makeCentreTriangle(mesh);
    mesh.setRenderFlags(&flags);
    const auto lines = feedback([&] { mesh.draw(); });
    ASSERT_EQ(lines.size(), 3u);
    // a-b, b-c, c-a
    EXPECT_NEAR(lines[0].vertices[0].x, 16, 0.01);
    EXPECT_NEAR(lines[0].vertices[1].x, 48, 0.01);
    EXPECT_NEAR(lines[1].vertices[1].y, 48, 0.01);
    EXPECT_NEAR(lines[2].vertices[1].x, 16, 0.01);
    EXPECT_EQ(lines[0].vertices[0].r, 0);
    EXPECT_EQ(lines[0].vertices[0].g, 1);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 0);
    EXPECT_EQ(colour[1], 1);
    EXPECT_EQ(GLuint(integer(GL_TEXTURE_BINDING_2D)), texture->name);
}

TEST_F(DrawPasses, PassesRunInTheirOrderAndCompileIntoADisplayList)
{
    auto white = solidTexture(255, 255, 255);
    RenderFlags flags = flagsWith(
        {RenderFlags::Billboards, RenderFlags::Textured, RenderFlags::Lit, RenderFlags::Wireframe});
    flags.setTexture(white.get());
    flags.setBillboardSize(0.01f);
    RecordingMesh mesh;
    makeCentreTriangle(mesh);
    mesh.setRenderFlags(&flags);
    mesh.draw();
    // The passes run in this fixed order, whatever order the switches were enabled in.
    EXPECT_EQ(mesh.passes, (std::vector<std::string>{"wireframe", "lit", "textured", "billboards"}));

    // Compiled once, replayed with the same result.
    RenderFlags textured = flagsWith({RenderFlags::Textured});
    auto orange = solidTexture(255, 128, 0);
    textured.setTexture(orange.get());
    mesh.setRenderFlags(&textured);
    // The textured pass relies on the caller's GL_TEXTURE_2D, so it must be on while the list
    // compiles and replays.
    glEnable(GL_TEXTURE_2D);
    const GLuint list = glGenLists(1);
    // GL_COMPILE records the draw's commands without executing them.
    glNewList(list, GL_COMPILE);
    mesh.draw();
    glEndList();
    glClear(GL_COLOR_BUFFER_BIT);
    // Confirms the compile drew nothing, so any colour after the call comes from replaying the
    // list.
    EXPECT_EQ(pixel(32, 28)[0], 0);
    glCallList(list);
    EXPECT_EQ(pixel(32, 28), (std::array<int, 3>{255, 128, 0}));
    glDeleteLists(list, 1);
}

} // namespace

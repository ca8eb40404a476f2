// Compiled twice (see gl_cases.h): GLCOMPARE_PATH names the copy. Every GL
// and GLU call here is one the show makes, in the show's order and with its
// arguments: the texture uploads of ImageTexture, the screen-space quads of
// Texture, Camera's begin and end, the passes of Mesh::draw, the display
// lists of the beam and twist scenes, the scissor bands of the twist.

#include "tests/fixedgl/gl_cases.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdint>
#include <vector>

#ifndef GLCOMPARE_PATH
#error "GLCOMPARE_PATH names the copy: reference or layer"
#endif

namespace glcompare::GLCOMPARE_PATH {

namespace {

// ---- textures, uploaded as ImageTexture::upload does -----------------------

GLuint uploadTexture(const std::vector<uint8_t>& pixels, int width, int height, GLenum format)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE,
                 pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

// 16 x 16 RGB, 4 x 4 cells of two colours, with a ramp across so that the
// filtering and the coordinates' direction both show.
GLuint checkerTexture(uint8_t r0, uint8_t g0, uint8_t b0, uint8_t r1, uint8_t g1, uint8_t b1)
{
    constexpr int kSide = 16;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const bool odd = ((x / 4) + (y / 4)) % 2 != 0;
            const int ramp = x * 4;
            pixels.push_back(static_cast<uint8_t>((odd ? r1 : r0) * (255 - ramp) / 255));
            pixels.push_back(odd ? g1 : g0);
            pixels.push_back(odd ? b1 : b0);
        }
    return uploadTexture(pixels, kSide, kSide, GL_RGB);
}

// 32 x 32 RGBA: colour gradients; alpha 0 in holes (8 x 8 cells, every
// other one), elsewhere rising from 96 to 255 down the rows, so an alpha test
// at one half keeps or drops part of a row depending on the colour it is
// multiplied by.
GLuint holesTexture()
{
    constexpr int kSide = 32;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const bool hole = ((x / 8) + (y / 8)) % 2 != 0;
            pixels.push_back(static_cast<uint8_t>(x * 8));
            pixels.push_back(static_cast<uint8_t>(255 - y * 8));
            pixels.push_back(160);
            pixels.push_back(hole ? 0 : static_cast<uint8_t>(96 + y * 5));
        }
    return uploadTexture(pixels, kSide, kSide, GL_RGBA);
}

// 32 x 32 RGB: a bright disc fading to a coloured rim, the kind of picture
// sphere mapping samples.
GLuint environmentTexture()
{
    constexpr int kSide = 32;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const double dx = (x + 0.5) / kSide - 0.5;
            const double dy = (y + 0.5) / kSide - 0.5;
            const double d = std::min(1.0, std::sqrt(dx * dx + dy * dy) * 2);
            pixels.push_back(static_cast<uint8_t>(255 * (1 - d * 0.6)));
            pixels.push_back(static_cast<uint8_t>(255 * (1 - d)));
            pixels.push_back(static_cast<uint8_t>(80 + 175 * d));
        }
    return uploadTexture(pixels, kSide, kSide, GL_RGB);
}

// ---- screen space, as Texture draws it -------------------------------------

void setUpScreenSpace(int width, int height)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    int aspect = height > 0 ? width / height : 0;
    if (aspect <= 0)
        aspect = 1;
    const float zNear = 0.1f;
    gluPerspective(90.0, static_cast<double>(aspect), static_cast<double>(zNear), 10.0);
}

void drawSquare(float depth)
{
    glBegin(GL_QUADS);
    glTexCoord2f(1, 0);
    glVertex3f(1, 1, depth);
    glTexCoord2f(0, 0);
    glVertex3f(-1, 1, depth);
    glTexCoord2f(0, 1);
    glVertex3f(-1, -1, depth);
    glTexCoord2f(1, 1);
    glVertex3f(1, -1, depth);
    glEnd();
}

void drawScreenQuad(GLuint texture, const CaseEnv& env, float depth)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    setUpScreenSpace(env.width, env.height);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(0, 0, -1);
    drawSquare(depth);
    glPopMatrix();
    glBindTexture(GL_TEXTURE_2D, 0);
}

void drawQuadAt(GLuint texture, const CaseEnv& env, float x, float y, float z)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    setUpScreenSpace(env.width, env.height);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(x, y, z);
    drawSquare(0);
    glPopMatrix();
    glBindTexture(GL_TEXTURE_2D, 0);
}

void drawOverlay(GLuint texture, const CaseEnv& env, float depth, float alpha)
{
    glColor4f(1, 1, 1, alpha);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    drawScreenQuad(texture, env, depth);
    glDisable(GL_BLEND);
}

// ---- the camera, as Camera::begin and Camera::end ---------------------------

struct CameraSetup {
    float fov = 45;
    float farPlane = 100;
    float eye[3] = {0, 0, 5};
    float centre[3] = {0, 0, 0};
    float up[3] = {0, 1, 0};
    bool depthTest = true;
    bool fog = false;
    float fogStart = 0;
    float fogEnd = 15;
    float fogColor[4] = {0, 0, 0, 0};
};

void beginCamera(const CameraSetup& c, const CaseEnv& env)
{
    const float width = float(env.width);
    const float height = float(env.height);
    glViewport(0, 0, GLsizei(width), GLsizei(height));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const float aspect = width / height;
    gluPerspective(c.fov, aspect, 0.1, c.farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (c.depthTest)
        glEnable(GL_DEPTH_TEST);
    if (c.fog) {
        glFogf(GL_FOG_START, c.fogStart);
        glFogf(GL_FOG_END, c.fogEnd);
        glFogf(GL_FOG_MODE, GL_LINEAR);
        glFogfv(GL_FOG_COLOR, c.fogColor);
        glEnable(GL_FOG);
    }
    glPushMatrix();
    gluLookAt(c.eye[0], c.eye[1], c.eye[2], c.centre[0], c.centre[1], c.centre[2], c.up[0], c.up[1], c.up[2]);
    glPushMatrix();
}

void endCamera(const CameraSetup& c)
{
    glPopMatrix();
    glPopMatrix();
    if (c.fog)
        glDisable(GL_FOG);
    if (c.depthTest)
        glDisable(GL_DEPTH_TEST);
}

// ---- a mesh and the passes of Mesh::draw ------------------------------------

enum Flag : unsigned {
    CullFront = 1u << 0,
    CullBack = 1u << 1,
    NoCull = 1u << 2,
    Additive = 1u << 3,
    AlphaTest = 1u << 4,
    Transparent = 1u << 5,
    Textured = 1u << 6,
    EnvMapped = 1u << 7,
    Lit = 1u << 8,
};

struct MeshData {
    std::vector<float> vertices;  // x, y, z
    std::vector<float> texCoords; // u, v
    std::vector<float> normals;   // unit length
    std::vector<uint32_t> faces;  // three indices each
    float position[3] = {0, 0, 0};
    float rotation[3] = {0, 0, 0}; // degrees about x, y, z
    float scale = 1;
    unsigned flags = 0;
    GLuint texture = 0;
    GLuint envTexture = 0;
    float color[4] = {1, 1, 1, 1};
};

// A latitude-longitude sphere of the given radius: the texture wraps twice
// around it, so the seams and the repeat both show.
MeshData sphereMesh(float radius, int stacks, int slices)
{
    MeshData mesh;
    const double pi = 3.14159265358979323846;
    for (int i = 0; i <= stacks; ++i) {
        const double theta = pi * i / stacks;
        for (int j = 0; j <= slices; ++j) {
            const double phi = 2 * pi * j / slices;
            const double nx = std::sin(theta) * std::cos(phi);
            const double ny = std::cos(theta);
            const double nz = std::sin(theta) * std::sin(phi);
            for (double n : {nx, ny, nz}) {
                mesh.normals.push_back(float(n));
                mesh.vertices.push_back(float(n * radius));
            }
            mesh.texCoords.push_back(float(2.0 * j / slices));
            mesh.texCoords.push_back(float(1.0 * i / stacks));
        }
    }
    const auto index = [slices](int i, int j) { return uint32_t(i * (slices + 1) + j); };
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            // Counter-clockwise seen from outside.
            for (uint32_t v : {index(i, j), index(i, j + 1), index(i + 1, j), index(i + 1, j), index(i, j + 1),
                               index(i + 1, j + 1)})
                mesh.faces.push_back(v);
        }
    return mesh;
}

GLsizei indexCount(const MeshData& mesh) { return GLsizei(mesh.faces.size()); }

void bindIf(GLuint texture)
{
    if (texture)
        glBindTexture(GL_TEXTURE_2D, texture);
}

void unbindIf(GLuint texture)
{
    if (texture)
        glBindTexture(GL_TEXTURE_2D, 0);
}

void sphereMapTexGen()
{
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_T);
}

void drawArraysWithNormals(const MeshData& mesh)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, mesh.vertices.data());
    glTexCoordPointer(2, GL_FLOAT, 0, mesh.texCoords.data());
    glNormalPointer(GL_FLOAT, 0, mesh.normals.data());
    glDrawElements(GL_TRIANGLES, indexCount(mesh), GL_UNSIGNED_INT, mesh.faces.data());
}

void drawTextured(const MeshData& mesh)
{
    bindIf(mesh.texture);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, mesh.texCoords.data());
    glVertexPointer(3, GL_FLOAT, 0, mesh.vertices.data());
    glDrawElements(GL_TRIANGLES, indexCount(mesh), GL_UNSIGNED_INT, mesh.faces.data());
    unbindIf(mesh.texture);
}

void drawEnvMapped(const MeshData& mesh)
{
    sphereMapTexGen();
    bindIf(mesh.envTexture);
    drawArraysWithNormals(mesh);
    unbindIf(mesh.envTexture);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
}

using ActiveTexture = void (*)(GLenum unit);

ActiveTexture activeTexture(const CaseEnv& env)
{
    return reinterpret_cast<ActiveTexture>(env.procAddress("glActiveTextureARB"));
}

void drawTexturedEnvMapped(const MeshData& mesh, const CaseEnv& env)
{
    const ActiveTexture active = activeTexture(env);
    active(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    bindIf(mesh.texture);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    active(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    bindIf(mesh.envTexture);
    sphereMapTexGen();
    drawArraysWithNormals(mesh);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_S);
    active(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_2D);
    active(GL_TEXTURE0_ARB);
    unbindIf(mesh.texture);
}

void drawLit(const MeshData& mesh)
{
    glEnable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_LIGHT0);
    const GLfloat lightPosition[4] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glColor4fv(mesh.color);
    // The normal is the position times its own length, as the show gives it.
    glBegin(GL_TRIANGLES);
    for (uint32_t index : mesh.faces) {
        const float* v = &mesh.vertices[3 * index];
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        glNormal3f(v[0] * length, v[1] * length, v[2] * length);
        glVertex3f(v[0], v[1], v[2]);
    }
    glEnd();
    glDisable(GL_LIGHTING);
}

void drawMesh(const MeshData& mesh, const CaseEnv& env)
{
    const unsigned flags = mesh.flags;
    glEnable(GL_CULL_FACE);
    if (flags & CullFront)
        glCullFace(GL_FRONT);
    if (flags & CullBack)
        glCullFace(GL_BACK);
    if (flags & NoCull)
        glDisable(GL_CULL_FACE);

    glPushMatrix();
    glTranslatef(mesh.position[0], mesh.position[1], mesh.position[2]);
    glPushMatrix();
    glRotatef(mesh.rotation[0], 1, 0, 0);
    glPushMatrix();
    glRotatef(mesh.rotation[1], 0, 1, 0);
    glPushMatrix();
    glRotatef(mesh.rotation[2], 0, 0, 1);
    glPushMatrix();
    glPushMatrix();
    glScalef(mesh.scale, mesh.scale, mesh.scale);

    if (flags & Additive) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
    }
    if (flags & AlphaTest) {
        glAlphaFunc(GL_GREATER, 0.5f);
        glEnable(GL_ALPHA_TEST);
    }
    if (flags & Transparent) {
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    if (flags & Lit)
        drawLit(mesh);
    if ((flags & Textured) && (flags & EnvMapped))
        drawTexturedEnvMapped(mesh, env);
    else if (flags & Textured)
        drawTextured(mesh);
    else if (flags & EnvMapped)
        drawEnvMapped(mesh);
    if (flags & Transparent) {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    if (flags & AlphaTest)
        glDisable(GL_ALPHA_TEST);
    if (flags & Additive)
        glDisable(GL_BLEND);

    for (int i = 0; i < 6; ++i)
        glPopMatrix();
    glDisable(GL_CULL_FACE);
}

// ---- what a pass leaves behind ----------------------------------------------

// The driver's start: texturing on for good, a black frame.
void startShow()
{
    glEnable(GL_TEXTURE_2D);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void noteState(CaseEnv& env, const std::string& when)
{
    GLfloat modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    env.note(when + ": GL_MODELVIEW_MATRIX", std::vector<double>(modelview, modelview + 16));
    const struct {
        GLenum cap;
        const char* name;
    } capabilities[] = {
        {GL_TEXTURE_2D, "GL_TEXTURE_2D"},     {GL_BLEND, "GL_BLEND"},
        {GL_ALPHA_TEST, "GL_ALPHA_TEST"},     {GL_CULL_FACE, "GL_CULL_FACE"},
        {GL_DEPTH_TEST, "GL_DEPTH_TEST"},     {GL_FOG, "GL_FOG"},
        {GL_LIGHTING, "GL_LIGHTING"},         {GL_LIGHT0, "GL_LIGHT0"},
        {GL_SCISSOR_TEST, "GL_SCISSOR_TEST"}, {GL_TEXTURE_GEN_S, "GL_TEXTURE_GEN_S"},
        {GL_TEXTURE_GEN_T, "GL_TEXTURE_GEN_T"},
    };
    for (const auto& c : capabilities)
        env.note(when + ": glIsEnabled(" + c.name + ")", {double(glIsEnabled(c.cap))});
    env.note(when + ": glGetError", {double(glGetError())});
}

template <void (*Draw)(CaseEnv&)> void thenNoteState(CaseEnv& env)
{
    Draw(env);
    noteState(env, "after the case");
}

// ---- the cases ----------------------------------------------------------------

// A textured quad running into the distance through linear black fog, under
// the beam scene's camera (fog from 0 to 15).
void texturedFoggedQuad(CaseEnv& env)
{
    startShow();
    const GLuint texture = checkerTexture(255, 220, 40, 40, 90, 255);
    CameraSetup camera;
    camera.eye[1] = 1.5f;
    camera.fog = true;
    camera.fogEnd = 15;
    beginCamera(camera, env);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-2, 0, 4);
    glTexCoord2f(2, 0);
    glVertex3f(2, 0, 4);
    glTexCoord2f(2, 6);
    glVertex3f(2, 0, -14);
    glTexCoord2f(0, 6);
    glVertex3f(-2, 0, -14);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    endCamera(camera);
}

} // namespace

std::span<const Case> cases()
{
    static const Case table[] = {
        {"textured_fogged_quad", thenNoteState<texturedFoggedQuad>},
    };
    return table;
}

} // namespace glcompare::GLCOMPARE_PATH

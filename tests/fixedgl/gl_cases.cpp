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
// other one), elsewhere rising from 4 to 252 across the columns, so the edge
// an alpha test cuts moves with its reference value and with the colour the
// alpha is multiplied by.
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
            pixels.push_back(hole ? 0 : static_cast<uint8_t>(4 + x * 8));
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

// The Lit pass's triangles, once lighting is set up.
void drawLitTriangles(const MeshData& mesh)
{
    glColor4fv(mesh.color);
    // The normal is the position times its own length, as the show gives it:
    // not of unit length, and GL_NORMALIZE stays off.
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

const GLfloat kLightAtOrigin[4] = {0, 0, 0, 1};

void drawLit(const MeshData& mesh)
{
    glEnable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_POSITION, kLightAtOrigin);
    drawLitTriangles(mesh);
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


// Holes cut by the alpha test both ways the show uses it: the hexagon tiles
// keep alpha below one half, the credits above it. The credits' colour is
// still (1, 1, 1, 0.75) from the flares, so the test sees alpha x 0.75.
void alphaTestHoles(CaseEnv& env)
{
    startShow();
    const GLuint background = checkerTexture(60, 60, 60, 120, 40, 40);
    const GLuint holes = holesTexture();
    drawScreenQuad(background, env, 0);
    glAlphaFunc(GL_LESS, 0.5f);
    glEnable(GL_ALPHA_TEST);
    drawQuadAt(holes, env, -1, 0.5f, -2);
    glDisable(GL_ALPHA_TEST);
    glColor4f(1, 1, 1, 0.75f);
    glAlphaFunc(GL_GREATER, 0.5f);
    glEnable(GL_ALPHA_TEST);
    drawQuadAt(holes, env, 1, -0.5f, -2);
    glDisable(GL_ALPHA_TEST);
}

// Additive blending over a drawn background: the flares' (source alpha,
// one) at colour alpha 0.75, the overlay's fade at alpha 0.4, and the
// box-sphere trail's (one, one), which ignores the alpha.
void additiveOverBackground(CaseEnv& env)
{
    startShow();
    const GLuint background = checkerTexture(90, 30, 140, 20, 80, 40);
    const GLuint flare = environmentTexture();
    const GLuint holes = holesTexture();
    drawScreenQuad(background, env, 0);
    glEnable(GL_BLEND);
    glColor4f(1, 1, 1, 0.75f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    drawQuadAt(flare, env, -0.8f, 0.8f, -3);
    drawQuadAt(flare, env, 0.6f, 0.2f, -2.5f);
    glDisable(GL_BLEND);
    drawOverlay(holes, env, 0, 0.4f);
    glEnable(GL_BLEND);
    glColor4f(1, 1, 1, 0.5f);
    glBlendFunc(GL_ONE, GL_ONE);
    drawQuadAt(flare, env, 0.5f, -1, -3);
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
}

// A mesh drawn through the EnvMapped pass: sphere-map coordinates from the
// normal array, under a camera that looks at it from above and aside.
void sphereMapMesh(CaseEnv& env)
{
    startShow();
    MeshData sphere = sphereMesh(1.4f, 12, 16);
    sphere.flags = CullBack | EnvMapped;
    sphere.envTexture = environmentTexture();
    sphere.rotation[0] = 30;
    sphere.rotation[1] = 20;
    CameraSetup camera;
    camera.eye[0] = 1.5f;
    camera.eye[1] = 2;
    beginCamera(camera, env);
    drawMesh(sphere, env);
    endCamera(camera);
}

// The two-unit pass of the hair vortex: the base texture on unit 0 from the
// coordinate array, nearest filtered, times the environment on unit 1 from
// sphere-map coordinates.
void twoTextureUnits(CaseEnv& env)
{
    startShow();
    MeshData sphere = sphereMesh(1.5f, 12, 16);
    sphere.flags = CullFront | Textured | EnvMapped;
    sphere.texture = checkerTexture(255, 255, 255, 255, 120, 30);
    sphere.envTexture = environmentTexture();
    sphere.rotation[1] = 35;
    CameraSetup camera;
    camera.eye[2] = 5.5f;
    beginCamera(camera, env);
    drawMesh(sphere, env);
    endCamera(camera);
    const ActiveTexture active = activeTexture(env);
    active(GL_TEXTURE1_ARB);
    env.note("unit 1: glIsEnabled(GL_TEXTURE_2D)", {double(glIsEnabled(GL_TEXTURE_2D))});
    active(GL_TEXTURE0_ARB);
}

// The Lit pass: one positional light with GL's default light and material
// (the colour does not reach the material), smooth shading, normals of the
// length the show gives them. At the mesh's own origin, as the pass puts it,
// the light is behind every face: only the ambient term remains. The second
// sphere has the same light set under a modelview moved towards the viewer,
// so its diffuse term shows, scaled by the normals' length.
void litMesh(CaseEnv& env)
{
    // Texturing stays on, as everywhere in the show, with no texture bound:
    // the default texture has no image, so it is as if texturing were off.
    startShow();
    MeshData centred = sphereMesh(1, 10, 14);
    centred.flags = CullBack | Lit;
    centred.color[0] = 0.2f;
    centred.position[0] = -1.1f;
    centred.scale = 0.9f;
    MeshData beside = sphereMesh(0.8f, 10, 14);
    beside.position[0] = 1.2f;
    CameraSetup camera;
    camera.eye[1] = 1;
    beginCamera(camera, env);
    drawMesh(centred, env);
    glPushMatrix();
    glTranslatef(beside.position[0], beside.position[1], beside.position[2]);
    glEnable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_LIGHT0);
    glPushMatrix();
    glTranslatef(0.9f, 1.5f, 3);
    glLightfv(GL_LIGHT0, GL_POSITION, kLightAtOrigin);
    glPopMatrix();
    drawLitTriangles(beside);
    glPopMatrix();
    endCamera(camera);
}

// Indexed client arrays (the Textured pass, glDrawElements) with each cull
// mode: back culled shows the outside, front culled the inside; a mesh with
// no cull flag keeps the mode the draw before it left (front).
void cullingModes(CaseEnv& env)
{
    startShow();
    const GLuint texture = checkerTexture(250, 250, 120, 40, 160, 220);
    MeshData back = sphereMesh(0.8f, 10, 14);
    back.flags = CullBack | Textured;
    back.texture = texture;
    back.position[0] = -1.3f;
    MeshData front = back;
    front.flags = CullFront | Textured;
    front.position[0] = 0;
    MeshData leftMode = back;
    leftMode.flags = Textured;
    leftMode.position[0] = 1.3f;
    CameraSetup camera;
    camera.eye[2] = 4.5f;
    beginCamera(camera, env);
    drawMesh(back, env);
    drawMesh(front, env);
    drawMesh(leftMode, env);
    endCamera(camera);
}

// gluPerspective and gluLookAt as the twist's bands use them: an up vector
// along z, the eye off the axis, a wide field of view and a far plane that
// cuts the scene.
void perspectiveLookAt(CaseEnv& env)
{
    startShow();
    const GLuint texture = checkerTexture(255, 160, 60, 60, 200, 255);
    MeshData sphere = sphereMesh(1, 8, 12);
    sphere.flags = CullFront | Textured;
    sphere.texture = texture;
    CameraSetup camera;
    camera.fov = 70;
    camera.farPlane = 7.5f;
    camera.eye[0] = 3;
    camera.eye[1] = 3;
    camera.eye[2] = -1;
    camera.centre[2] = -1;
    camera.up[1] = 0;
    camera.up[2] = 1;
    beginCamera(camera, env);
    for (int i = -2; i <= 2; ++i) {
        sphere.position[0] = float(i) * 1.5f;
        sphere.position[1] = float(-i) * 1.5f;
        drawMesh(sphere, env);
    }
    endCamera(camera);
}

// The twist's bands: one display list replayed per scissored band of rows,
// each under a different camera, over a screen quad drawn without scissor.
void scissorBands(CaseEnv& env)
{
    startShow();
    const GLuint background = checkerTexture(40, 40, 90, 20, 20, 40);
    MeshData sphere = sphereMesh(1.2f, 10, 14);
    sphere.flags = CullFront | Textured;
    sphere.texture = checkerTexture(255, 255, 255, 220, 60, 60);
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    drawMesh(sphere, env);
    glEndList();

    glClear(GL_DEPTH_BUFFER_BIT);
    drawScreenQuad(background, env, 0);
    glEnable(GL_SCISSOR_TEST);
    constexpr int kBands = 6;
    for (int i = 1; i <= kBands; ++i) {
        const int h = env.height / kBands;
        glScissor(0, env.height - i * h, env.width, h);
        CameraSetup camera;
        camera.eye[0] = float(i - 3) * 0.8f;
        camera.eye[2] = 4 + float(i) * 0.3f;
        beginCamera(camera, env);
        glCallList(list);
        endCamera(camera);
    }
    glDisable(GL_SCISSOR_TEST);
}

// With the depth mask off (the Transparent pass) a near quad blends but
// writes no depth: a farther quad drawn after it still shows through.
void depthMaskOff(CaseEnv& env)
{
    startShow();
    const GLuint near = checkerTexture(255, 255, 255, 90, 90, 90);
    const GLuint far = checkerTexture(40, 200, 60, 200, 40, 160);
    CameraSetup camera;
    beginCamera(camera, env);
    glColor4f(1, 1, 1, 0.6f);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, near);
    drawSquare(0.5f);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glColor4f(1, 1, 1, 1);
    glBindTexture(GL_TEXTURE_2D, far);
    glPushMatrix();
    glTranslatef(0.7f, 0.4f, -1);
    drawSquare(0);
    glPopMatrix();
    // With the mask back on, this one is hidden where the far quad is nearer.
    glBindTexture(GL_TEXTURE_2D, near);
    glTranslatef(-0.8f, -0.6f, -2);
    drawSquare(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    endCamera(camera);
}

// The beam's grid: one display list of a textured mesh, compiled once and
// replayed under translated, rotated and scaled modelviews. The list holds
// the arrays' contents as they were when it was compiled: the mesh moved
// afterwards does not move in the replays.
void displayListReplayed(CaseEnv& env)
{
    startShow();
    MeshData cube = sphereMesh(0.9f, 4, 4);
    cube.flags = CullFront | Textured;
    cube.texture = checkerTexture(255, 255, 255, 255, 60, 200);
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    drawMesh(cube, env);
    glEndList();
    for (float& v : cube.vertices)
        v *= 3;

    CameraSetup camera;
    camera.eye[2] = 7;
    camera.fog = true;
    camera.fogEnd = 16;
    beginCamera(camera, env);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
            glPushMatrix();
            glTranslatef(float((i - 1.5) * 2), float((j - 1) * 2), float(-2 * j));
            glPushMatrix();
            glRotatef(float(i * 25 + j * 40), 1, 1, 0);
            glPushMatrix();
            glScalef(1 + 0.2f * float(i), 1, 1 + 0.3f * float(j));
            glCallList(list);
            glPopMatrix();
            glPopMatrix();
            glPopMatrix();
        }
    endCamera(camera);
}

// GL 1.1 records a bind and a matrix change in a list and does them again
// at every replay; compiling does neither. After the replay the list's
// texture stays bound and its translation stays in the modelview, and the
// quad drawn next relies on both.
void displayListCapturesBindAndMatrix(CaseEnv& env)
{
    startShow();
    const GLuint inList = checkerTexture(255, 60, 60, 255, 230, 200);
    const GLuint boundBefore = checkerTexture(40, 255, 80, 20, 60, 255);
    setUpScreenSpace(env.width, env.height);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -3);
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glBindTexture(GL_TEXTURE_2D, inList);
    glTranslatef(-1.5f, 1, 0);
    drawSquare(0);
    glEndList();
    noteState(env, "after compiling");

    glBindTexture(GL_TEXTURE_2D, boundBefore);
    glPushMatrix();
    glTranslatef(1.5f, -1.5f, 0);
    drawSquare(0); // the texture bound before the list
    glPopMatrix();
    glCallList(list);
    noteState(env, "after the replay");
    glTranslatef(2.2f, -0.6f, 0);
    glScalef(0.6f, 0.6f, 1);
    drawSquare(0); // the list's texture, moved from where the list left the modelview
    glBindTexture(GL_TEXTURE_2D, 0);
}

// What passes leave behind, and draws that rely on it: the overlay leaves
// the colour (1, 1, 1, alpha) and its blend function; the lit pass leaves
// its colour and light; an alpha test after the flares multiplies their
// alpha in; a blend switched on alone uses the function left before.
void colourAndBlendLeftBehind(CaseEnv& env)
{
    startShow();
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    env.note("GL_MAX_TEXTURE_SIZE", {double(maxTextureSize)});
    const GLuint background = checkerTexture(200, 120, 60, 60, 120, 200);
    const GLuint holes = holesTexture();
    drawOverlay(background, env, 0, 0.75f);
    noteState(env, "after the overlay");
    glAlphaFunc(GL_GREATER, 0.5f);
    glEnable(GL_ALPHA_TEST);
    drawQuadAt(holes, env, -1, 1, -2.5f);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    drawQuadAt(holes, env, 1, 1, -2.5f);
    glDisable(GL_BLEND);

    MeshData lit = sphereMesh(0.5f, 6, 8);
    lit.flags = NoCull | Lit;
    lit.color[0] = 0.9f;
    lit.color[1] = 0.5f;
    lit.color[2] = 0.2f;
    CameraSetup camera;
    beginCamera(camera, env);
    drawMesh(lit, env);
    endCamera(camera);
    noteState(env, "after the lit pass");
    // Textured and modulated by the lit pass's colour.
    drawQuadAt(background, env, 0, -1.2f, -2.5f);
    glColor4f(1, 1, 1, 1);
}

// The two-unit pass leaves the base texture nearest filtered for good, the
// environment bound (texturing off) on unit 1, unit 0 active, and the cull
// mode at front: a screen quad of the base texture shows nearest texels and
// no environment, and a mesh without a cull flag is culled at the front.
void twoUnitPassLeftBehind(CaseEnv& env)
{
    startShow();
    for (const char* name : {"glUnlockArraysEXT", "glLockArraysEXT", "glMultiTexCoord1fARB", "glMultiTexCoord2fARB",
                             "glMultiTexCoord3fARB", "glMultiTexCoord4fARB", "glActiveTextureARB",
                             "glClientActiveTextureARB"})
        env.note(std::string("entry point ") + name, {double(env.procAddress(name) != nullptr)});
    MeshData sphere = sphereMesh(1.2f, 10, 12);
    sphere.flags = CullFront | Textured | EnvMapped;
    sphere.texture = checkerTexture(255, 255, 255, 90, 200, 255);
    sphere.envTexture = environmentTexture();
    sphere.position[0] = -1.5f;
    CameraSetup camera;
    camera.eye[2] = 6;
    beginCamera(camera, env);
    drawMesh(sphere, env);
    endCamera(camera);
    noteState(env, "after the two-unit pass");

    glBindTexture(GL_TEXTURE_2D, sphere.texture);
    setUpScreenSpace(env.width, env.height);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1.2f, 1.2f, -3);
    glScalef(0.8f, 0.8f, 1);
    drawSquare(0);
    glBindTexture(GL_TEXTURE_2D, 0);

    MeshData plain = sphere;
    plain.flags = Textured;
    plain.position[0] = 1.5f;
    plain.position[1] = -1;
    beginCamera(camera, env);
    drawMesh(plain, env);
    endCamera(camera);
}

// The flash: the frame cleared to white, the clear colour put back to black;
// a later clear (here of a scissored corner) is black again.
void flashThenClear(CaseEnv& env)
{
    startShow();
    const GLuint texture = checkerTexture(255, 0, 0, 0, 0, 255);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    drawQuadAt(texture, env, 0, 0, -3);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, env.width / 2, env.height / 3);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

// A picture that failed to load leaves its texture object without an image;
// the show still binds and draws it. A texture without an image is
// incomplete, and GL 1.1 then draws as if texturing were off: the overlay
// adds plain white at its alpha.
void textureWithoutImage(CaseEnv& env)
{
    startShow();
    const GLuint background = checkerTexture(30, 90, 160, 160, 90, 30);
    GLuint missing = 0;
    glGenTextures(1, &missing);
    drawScreenQuad(background, env, 0);
    drawOverlay(missing, env, 0, 0.3f);
    glColor4f(1, 1, 1, 1);
    drawQuadAt(missing, env, 1.5f, 1.5f, -3);
}
} // namespace

std::span<const Case> cases()
{
    static const Case table[] = {
        {"textured_fogged_quad", thenNoteState<texturedFoggedQuad>},
        {"alpha_test_holes", thenNoteState<alphaTestHoles>},
        {"additive_over_background", thenNoteState<additiveOverBackground>},
        {"sphere_map_mesh", thenNoteState<sphereMapMesh>},
        {"two_texture_units", thenNoteState<twoTextureUnits>},
        {"lit_mesh", thenNoteState<litMesh>},
        {"culling_modes", thenNoteState<cullingModes>},
        {"perspective_look_at", thenNoteState<perspectiveLookAt>},
        {"scissor_bands", thenNoteState<scissorBands>},
        {"depth_mask_off", thenNoteState<depthMaskOff>},
        {"display_list_replayed", thenNoteState<displayListReplayed>},
        {"display_list_captures_bind_and_matrix", thenNoteState<displayListCapturesBindAndMatrix>},
        {"colour_and_blend_left_behind", thenNoteState<colourAndBlendLeftBehind>},
        {"two_unit_pass_left_behind", thenNoteState<twoUnitPassLeftBehind>},
        {"flash_then_clear", thenNoteState<flashThenClear>},
        {"texture_without_image", thenNoteState<textureWithoutImage>},
    };
    return table;
}

} // namespace glcompare::GLCOMPARE_PATH

#include "scene/mesh.h"

#include <GL/gl.h>

#include <cstring>
#include <initializer_list>

#include "image/texture.h"
#include "platform/gl_extensions.h"
#include "scene/render_flags.h"

namespace {

// Every record of the show that switches on a textured pass has its textures
// set; a missing one draws with whatever texture is bound instead of crashing.
void bindTexture(Texture* texture)
{
    if (texture)
        texture->bind();
}

void unbindTexture(Texture* texture)
{
    if (texture)
        texture->unbind();
}

void sphereMapTexGen()
{
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_T);
}

} // namespace

Mesh::Mesh(uint32_t vertexCount, uint32_t faceCount) { allocate(vertexCount, faceCount); }

void Mesh::allocate(uint32_t n, uint32_t m)
{
    rotation.setAll(0);
    scale.setAll(1);
    position.setAll(0);
    // Fresh arrays, not resized ones: every element starts from zero.
    normals.assign(n, Vector3());
    vertices.assign(n, Vector3());
    texCoords.assign(n, TexCoord());
    faces.assign(m, Face());
    faceNormals.assign(m, Vector3());
    vertexCount = n;
    faceCount = m;
}

void Mesh::setName(const char* text)
{
    if (!text)
        text = "";
    const size_t length = strnlen(text, kNameSize - 1);
    std::memcpy(name, text, length);
    name[length] = '\0';
}

bool Mesh::hasName(const char* text) const
{
    return text && std::strlen(text) == std::strlen(name) && std::strcmp(text, name) == 0;
}

void Mesh::copyFrom(const Mesh& source)
{
    if (&source == this)
        return;
    if (vertexCount != source.vertexCount || faceCount != source.faceCount)
        allocate(source.vertexCount, source.faceCount);
    setName(source.name);
    vertices = source.vertices;
    texCoords = source.texCoords;
    normals = source.normals;
    faces = source.faces;
    renderFlags = source.renderFlags;
}

void Mesh::setRotation(float x, float y, float z) { rotation.set(x, y, z); }
void Mesh::setPosition(float x, float y, float z) { position.set(x, y, z); }
void Mesh::setScale(float s) { scale.setAll(s); }
void Mesh::setRenderFlags(RenderFlags* flags) { renderFlags = flags; }

void Mesh::computeFaceNormals()
{
    for (uint32_t i = 0; i < faceCount; ++i) {
        const Vector3& a = vertices[faces[i].a];
        const Vector3& b = vertices[faces[i].b];
        const Vector3& c = vertices[faces[i].c];
        Vector3 ab = a;
        ab.subtract(b);
        Vector3 ca = c;
        ca.subtract(a);
        ab.cross(faceNormals[i], ca);
    }
}

void Mesh::computeNormals()
{
    computeFaceNormals();
    for (uint32_t i = 0; i < vertexCount; ++i)
        normals[i].setAll(0);
    for (uint32_t i = 0; i < faceCount; ++i) {
        normals[faces[i].a].add(faceNormals[i]);
        normals[faces[i].b].add(faceNormals[i]);
        normals[faces[i].c].add(faceNormals[i]);
    }
    for (uint32_t i = 0; i < vertexCount; ++i)
        normals[i].normalize();
}

void Mesh::draw()
{
    if (!renderFlags)
        return;
    const RenderFlags& flags = *renderFlags;

    // Culling: back wins over front, and NoCull over both. With neither front
    // nor back the cull-face mode stays as an earlier draw left it.
    glEnable(GL_CULL_FACE);
    if (flags.isOn(RenderFlags::CullFront))
        glCullFace(GL_FRONT);
    if (flags.isOn(RenderFlags::CullBack))
        glCullFace(GL_BACK);
    if (flags.isOn(RenderFlags::NoCull))
        glDisable(GL_CULL_FACE);

    // T * Rx * Ry * Rz * S, one push per step (six in all, six pops below).
    glPushMatrix();
    glTranslatef(position.x, position.y, position.z);
    glPushMatrix();
    glRotatef(rotation.x, 1, 0, 0);
    glPushMatrix();
    glRotatef(rotation.y, 0, 1, 0);
    glPushMatrix();
    glRotatef(rotation.z, 0, 0, 1);
    glPushMatrix();
    glPushMatrix();
    glScalef(scale.x, scale.y, scale.z);

    const bool additive = flags.isOn(RenderFlags::Additive);
    const bool alphaTest = flags.isOn(RenderFlags::AlphaTest);
    const bool transparent =
        flags.isOn(RenderFlags::Transparent) || flags.isOn(RenderFlags::TransparentAdditive);
    if (additive) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
    }
    if (alphaTest) {
        glAlphaFunc(GL_GREATER, 0.5f);
        glEnable(GL_ALPHA_TEST);
    }
    if (transparent) { // after Additive, so its blend function wins
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        if (flags.isOn(RenderFlags::TransparentAdditive))
            glBlendFunc(GL_ONE, GL_ONE);
        else
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    if (flags.isOn(RenderFlags::Wireframe))
        drawWireframe();
    if (flags.isOn(RenderFlags::Lit))
        drawLit();
    const bool textured = flags.isOn(RenderFlags::Textured);
    const bool envMapped = flags.isOn(RenderFlags::EnvMapped);
    if (textured && envMapped)
        drawTexturedEnvMapped();
    else if (textured)
        drawTextured();
    else if (envMapped)
        drawEnvMapped();
    if (flags.isOn(RenderFlags::Billboards))
        drawBillboards();

    if (transparent) {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    if (alphaTest)
        glDisable(GL_ALPHA_TEST);
    if (additive)
        glDisable(GL_BLEND);

    glPopMatrix(); // scale
    glPopMatrix();
    glPopMatrix(); // rotations
    glPopMatrix();
    glPopMatrix();
    glPopMatrix(); // translation
    glDisable(GL_CULL_FACE);
}

void Mesh::drawArraysWithNormals()
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, vertices.data());
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
    glNormalPointer(GL_FLOAT, 0, normals.data());
    glDrawElements(GL_TRIANGLES, GLsizei(3 * faceCount), GL_UNSIGNED_INT, faces.data());
}

void Mesh::drawTextured()
{
    bindTexture(renderFlags->texture);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
    glVertexPointer(3, GL_FLOAT, 0, vertices.data());
    glDrawElements(GL_TRIANGLES, GLsizei(3 * faceCount), GL_UNSIGNED_INT, faces.data());
    unbindTexture(renderFlags->texture);
}

void Mesh::drawEnvMapped()
{
    sphereMapTexGen();
    bindTexture(renderFlags->envTexture);
    drawArraysWithNormals(); // sphere mapping reads the vertex normals
    unbindTexture(renderFlags->envTexture);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
}

void Mesh::drawTexturedEnvMapped()
{
    // Unit 0: the base texture, from the texture-coordinate array. The nearest
    // filtering belongs to the texture object and stays wherever it is used.
    glext::activeTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    bindTexture(renderFlags->texture);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // Unit 1: the environment texture from generated coordinates; both units
    // modulate, so it multiplies the base texture.
    glext::activeTextureARB(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    bindTexture(renderFlags->envTexture);
    sphereMapTexGen();
    drawArraysWithNormals();
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_S);
    // The environment texture stays bound on unit 1, texturing there off.
    glext::activeTextureARB(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_2D);
    glext::activeTextureARB(GL_TEXTURE0_ARB);
    unbindTexture(renderFlags->texture);
}

void Mesh::drawBillboards()
{
    bindTexture(renderFlags->texture);
    const float s = renderFlags->billboardSize;
    // The first two rows of the modelview: the viewer's right and up in the
    // mesh's frame. Read now, so a display list keeps the compile-time facing.
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    Vector3 right(m[0], m[4], m[8]);
    right.scale(s);
    Vector3 up(m[1], m[5], m[9]);
    up.scale(s);

    glBegin(GL_QUADS);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        const Vector3& v = vertices[i];
        Vector3 corner;
        glColor4f(1, 1, 1, 1);
        corner = v;
        corner.subtract(right).subtract(up);
        glTexCoord2f(0, 0);
        glVertex3f(corner.x, corner.y, corner.z);
        corner = v;
        corner.add(right).subtract(up);
        glTexCoord2f(1, 0);
        glVertex3f(corner.x, corner.y, corner.z);
        corner = v;
        corner.add(right).add(up);
        glTexCoord2f(1, 1);
        glVertex3f(corner.x, corner.y, corner.z);
        corner = v;
        corner.subtract(right).add(up);
        glTexCoord2f(0, 1);
        glVertex3f(corner.x, corner.y, corner.z);
    }
    glEnd();
    unbindTexture(renderFlags->texture);
}

void Mesh::drawLit()
{
    glEnable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_LIGHT0);
    // A positional light (w = 1) at the mesh's own origin: the position goes
    // through the current modelview, which holds the mesh's transform.
    const GLfloat lightPosition[4] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glColor4fv(renderFlags->color);

    // The normal is the position times its own length: away from the mesh
    // origin and not of unit length.
    glBegin(GL_TRIANGLES);
    for (uint32_t i = 0; i < faceCount; ++i) {
        for (uint32_t index : {faces[i].a, faces[i].b, faces[i].c}) {
            const Vector3& v = vertices[index];
            Vector3 normal = v;
            normal.scale(v.length());
            glNormal3f(normal.x, normal.y, normal.z);
            glVertex3f(v.x, v.y, v.z);
        }
    }
    glEnd();
    glDisable(GL_LIGHTING);
}

void Mesh::drawWireframe()
{
    glColor4fv(renderFlags->lineColor);
    glBegin(GL_LINES);
    for (uint32_t i = 0; i < faceCount; ++i) {
        const Vector3& a = vertices[faces[i].a];
        const Vector3& b = vertices[faces[i].b];
        const Vector3& c = vertices[faces[i].c];
        glVertex3f(a.x, a.y, a.z);
        glVertex3f(b.x, b.y, b.z);
        glVertex3f(b.x, b.y, b.z);
        glVertex3f(c.x, c.y, c.z);
        glVertex3f(c.x, c.y, c.z);
        glVertex3f(a.x, a.y, a.z);
    }
    glEnd();
}

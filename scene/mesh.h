#pragma once
// One named triangle object: vertex, texture-coordinate, normal, face and
// face-normal arrays, its own transform, and the render flags that decide how
// it is drawn. All arrays are tightly packed (std::vector storage) so they go
// to OpenGL with stride 0 through .data().
//
// Ownership: a mesh owns its five arrays; it never owns its RenderFlags.

#include <cstdint>
#include <vector>

#include "scene/vector3.h"

class RenderFlags;

struct TexCoord {
    float u = 0;
    float v = 0;
};

// Three vertex indices; an array of faces is an index array of 3 x count unsigned ints.
struct Face {
    uint32_t a;
    uint32_t b;
    uint32_t c;
};

static_assert(sizeof(TexCoord) == 8 && sizeof(Face) == 12, "mesh arrays are handed to OpenGL with stride 0");

class Mesh {
public:
    static constexpr unsigned kNameSize = 256; // names up to 255 characters

    // Counts 0, no arrays, no render flags; rotation, position and scale (0, 0, 0).
    Mesh() = default;
    // As the default, then allocate(vertexCount, faceCount).
    Mesh(uint32_t vertexCount, uint32_t faceCount);
    virtual ~Mesh() = default;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Draws the mesh with the current modelview matrix as its parent frame,
    // as its render flags say; nothing without render flags. Leaves behind:
    // face culling disabled; blending disabled and the depth mask on wherever
    // it changed them; alpha testing disabled if it was used; the modelview
    // stack as it found it; the client array switches and the current colour
    // as the last pass set them. GL_TEXTURE_2D on unit 0 is the caller's,
    // except that the textured environment-mapped pass enables it.
    virtual void draw();
    // The passes, called by draw.
    // Base texture from vertex arrays (vertex and texture-coordinate arrays on,
    // normal and colour arrays off); leaves no texture bound.
    virtual void drawTextured();
    // Sphere-mapped environment texture from the vertex normals; texture
    // generation off again, no texture bound afterwards.
    virtual void drawEnvMapped();
    // Base texture on unit 0 and sphere-mapped environment texture on unit 1 in
    // one pass. Leaves the base texture with nearest filtering (texture-object
    // state, for good), GL_TEXTURE_2D enabled on unit 0 with nothing bound, the
    // environment texture bound on unit 1 with texturing there disabled, and
    // unit 0 active.
    virtual void drawTexturedEnvMapped();
    // A textured square facing the viewer (for the modelview in force now) at
    // every vertex; faces are ignored. Leaves the colour white, nothing bound.
    virtual void drawBillboards();
    // Lit immediate-mode triangles; the light sits at the mesh's own origin.
    // Leaves GL_LIGHT0 enabled, smooth shading, lighting off, the lit colour.
    virtual void drawLit();
    // Every face's three edges as lines in the line colour.
    virtual void drawWireframe();

    // Resets rotation and position to (0, 0, 0) and scale to (1, 1, 1), drops
    // the arrays it held, and makes n zero normals, n zero vertices, n (0, 0)
    // texture coordinates, m faces (contents unset) and m zero face normals.
    void allocate(uint32_t n, uint32_t m);
    // Copies the name; one longer than 255 characters is cut to 255.
    void setName(const char* text);
    // Exact: same length and bytes, case-sensitive.
    bool hasName(const char* text) const;
    // Makes this mesh an independent copy of source's geometry: reallocates
    // (resetting the transform) only when a count differs, else keeps the
    // arrays and the transform; copies name, vertices, texture coordinates,
    // faces and vertex normals (not face normals) and shares source's render
    // flags. The source's transform is never copied.
    void copyFrom(const Mesh& source);
    void setRotation(float x, float y, float z); // degrees about x, y and z
    void setPosition(float x, float y, float z);
    void setScale(float s); // all three factors
    void setRenderFlags(RenderFlags* flags);
    // Face normal of (a, b, c) = (A - B) x (C - A), not normalised (its length
    // is twice the face's area).
    void computeFaceNormals();
    // Face normals, then each vertex normal the normalised sum of the normals of
    // the faces that use it (larger faces weigh more). A vertex that no face
    // uses gets (0, 0, 0).
    void computeNormals();

    // Face indices are below vertexCount (the 3DS reader refuses others). The
    // counts are the sizes of the arrays: allocate() keeps them together.
    std::vector<Vector3> normals;     // one per vertex
    std::vector<Vector3> vertices;    // one per vertex, in the mesh's own frame
    std::vector<TexCoord> texCoords;  // one per vertex
    uint32_t vertexCount = 0;
    std::vector<Face> faces;
    uint32_t faceCount = 0;
    std::vector<Vector3> faceNormals; // one per face
    RenderFlags* renderFlags = nullptr; // not owned, may be shared
    Vector3 rotation;               // degrees about x, y, z
    Vector3 position;
    Vector3 scale;
    char name[kNameSize] = {};

private:
    void drawArraysWithNormals();
};

#pragma once
// How a mesh is drawn: twelve switches, the colours of the lit and wireframe
// passes, the billboard size and two textures. A plain value holder: it owns
// nothing (the textures belong to the effect) and may be shared by several
// meshes.

#include <initializer_list>
#include <memory>

class Texture;

class RenderFlags {
public:
    // Switch indices, in the order of `switches`.
    enum Switch : unsigned {
        Textured = 0,            // base texture on the triangles
        EnvMapped = 1,           // sphere-mapped environment texture (with Textured: one two-unit pass)
        Wireframe = 2,           // triangle edges as lines in the line colour
        Billboards = 3,          // a viewer-facing textured square at every vertex
        Lit = 4,                 // lit immediate-mode triangles in the colour
        Transparent = 5,         // no depth writes, blend (src alpha, 1 - src alpha); drawn after opaque meshes
        TransparentAdditive = 6, // no depth writes, blend (one, one); drawn after opaque meshes
        AlphaTest = 7,           // fragments pass when alpha > 0.5
        Additive = 8,            // blend (one, one), depth writes kept
        CullFront = 9,           // front faces culled
        CullBack = 10,           // back faces culled
        NoCull = 11,             // face culling off
    };
    static constexpr unsigned kSwitchCount = 12;

    // A new record with the listed switches on and the two textures set (not
    // owned; null for none): the set-up the scenes give their meshes.
    static std::unique_ptr<RenderFlags> create(std::initializer_list<Switch> on, Texture* texture = nullptr,
                                               Texture* envTexture = nullptr);

    // Switches the indexed switch on; an index above 11 does nothing. There is
    // no way to switch one off again.
    void enable(unsigned index);
    bool isOn(unsigned index) const { return index < kSwitchCount && switches[index]; }

    void setColor(float r, float g, float b, float a);
    void setLineColor(float r, float g, float b, float a);
    void setBillboardSize(float size);
    void setTexture(Texture* texture);
    void setEnvTexture(Texture* texture);

    bool switches[kSwitchCount] = {};  // all off at construction
    float color[4] = {1, 1, 1, 1};     // current colour of the lit pass (r, g, b, a)
    float lineColor[4] = {1, 1, 1, 1}; // colour of the wireframe pass (r, g, b, a)
    float billboardSize = 1.0f;        // half the side of a billboard quad, in the mesh's units
    Texture* texture = nullptr;        // base texture, not owned
    Texture* envTexture = nullptr;     // sphere-map texture, not owned
};

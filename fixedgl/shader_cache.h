#pragma once
// The layer's GLSL ES 1.00 programs: one variant per combination of the fixed-function state
// that changes the code (texture units and their modes, texgen, lighting, fog, alpha test),
// compiled when first needed and kept for the context's life. Values that change often
// (matrices, light position, fog range, alpha reference) are uniforms; each program remembers
// which version of each it holds, so a draw sends only what changed since that program's last one.

#include <GLES2/gl2.h>

#include <cstdint>
#include <unordered_map>

namespace fixedgl {

// Vertex attribute locations, shared by every variant.
enum Attribute : GLuint { aPosition = 0, aNormal = 1, aColor = 2, aTexCoord0 = 3, aTexCoord1 = 4, kAttributes = 5 };

// The code-changing state, packed into bits.
struct ProgramKey {
    struct Unit {
        bool enabled = false;  // GL_TEXTURE_2D on and the bound texture complete
        bool replace = false;  // GL_REPLACE, else GL_MODULATE
        bool rgbOnly = false;  // the texture has no alpha (GL_REPLACE keeps the fragment's)
        bool sphereS = false;  // sphere-map texgen for s
        bool sphereT = false;
    } unit[2];
    bool lighting = false;
    bool light0 = false;
    bool fog = false;
    uint8_t fogMode = 0;   // 0 linear, 1 exp, 2 exp2
    bool alphaTest = false;
    uint8_t alphaFunc = 0; // GL_NEVER + n

    uint32_t bits() const;
};

struct Program {
    GLuint id = 0;
    GLint mvp = -1, modelview = -1, normalMatrix = -1, lightPosition = -1, fog = -1, fogColor = -1, alphaRef = -1;
    // The state versions this program's uniforms hold (0: never sent).
    uint64_t matrixVersion = 0, lightVersion = 0, fogVersion = 0, alphaVersion = 0;
};

class ShaderCache {
public:
    // The program for a key, compiled on first use; nullptr (with a line on stderr) if the
    // driver refuses it.
    Program* get(const ProgramKey& key);
    // Compiles the variant every draw starts with, to find a driver that cannot run the layer early.
    bool warmUp();
    void clear();

private:
    std::unordered_map<uint32_t, Program> programs;
    uint32_t lastBits = ~0u;
    Program* last = nullptr;
};

} // namespace fixedgl

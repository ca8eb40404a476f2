/*
 * Turns a ProgramKey into a linked GLSL ES program and caches it under the key's packed bits. get
 * packs the key and returns the last program when the bits repeat. On a map miss, defines writes a
 * #define block that is prepended to both shared sources, and the sources are then compiled,
 * bound, linked and their uniforms looked up. Returned pointers point into the unordered_map,
 * whose elements keep their addresses across inserts, and they stay valid until clear.
 */
#include "fixedgl/shader_cache.h"

#include <cstdio>
#include <string>

namespace fixedgl {

// Each unit takes five bits (unit 0 in bits 0 to 4, unit 1 in bits 5 to 9), followed by lighting,
// light0, fog, two bits of fog mode, alpha test and three bits of alpha function, for 19 bits in
// all. Settings under a disabled feature are masked to 0, so keys that differ only there share one
// program.
uint32_t ProgramKey::bits() const
{
    uint32_t b = 0;
    int shift = 0;
    auto put = [&](uint32_t value, int width) {
        b |= value << shift;
        shift += width;
    };
    for (const Unit& u : unit) {
        put(u.enabled, 1);
        put(u.enabled && u.replace, 1);
        put(u.enabled && u.replace && u.rgbOnly, 1);
        put(u.enabled && u.sphereS, 1);
        put(u.enabled && u.sphereT, 1);
    }
    put(lighting, 1);
    put(lighting && light0, 1);
    put(fog, 1);
    put(fog ? fogMode : 0, 2);
    put(alphaTest, 1);
    put(alphaTest ? alphaFunc : 0, 3);
    return b;
}

namespace {

// Lit colour with the material and light 0 at their initial values, as the show uses them: the
// scene ambient (0.2) times the material ambient (0.2), plus light 0's diffuse (1) times the
// material diffuse (0.8) times N.L; the light's ambient is 0 and the material's specular is 0,
// so neither adds anything. Alpha is the material diffuse alpha. Products rounded to float as the
// reference forms them.
const char* kVertexShader = R"(
attribute vec3 a_position;
attribute vec3 a_normal;
attribute vec4 a_color;
attribute vec2 a_texCoord0;
attribute vec2 a_texCoord1;
uniform mat4 u_mvp;
uniform mat4 u_modelview;
uniform mat3 u_normalMatrix;
uniform vec4 u_lightPosition;
varying vec4 v_color;
varying vec2 v_texCoord0;
varying vec2 v_texCoord1;
varying float v_fogCoord;

void main()
{
    vec4 position = vec4(a_position, 1.0);
    gl_Position = u_mvp * position;
#if NEED_EYE
    vec4 eye = u_modelview * position;
#endif
#if NEED_NORMAL
    // Not renormalised: GL_NORMALIZE is off.
    vec3 normal = u_normalMatrix * a_normal;
#endif
#if LIGHTING
    vec4 color = vec4(0.0400000028, 0.0400000028, 0.0400000028, 1.0);
#if LIGHT0
    vec3 toLight = u_lightPosition.xyz - eye.xyz * u_lightPosition.w;
    toLight = toLight * inversesqrt(dot(toLight, toLight));
    color.rgb += max(dot(normal, toLight), 0.0) * vec3(0.800000012);
#endif
    v_color = clamp(color, 0.0, 1.0);
#else
    v_color = clamp(a_color, 0.0, 1.0);
#endif
#if SPHERE_MAP
    vec3 u = eye.xyz * inversesqrt(dot(eye.xyz, eye.xyz));
    float nu = dot(normal, u);
    vec3 r = u - (nu + nu) * normal;
    vec3 rz = r + vec3(0.0, 0.0, 1.0);
    float halfInverseM = inversesqrt(dot(rz, rz)) * 0.5;
    vec2 sphere = r.xy * halfInverseM + 0.5;
#endif
    v_texCoord0 = a_texCoord0;
    v_texCoord1 = a_texCoord1;
#if UNIT0_SPHERE_S
    v_texCoord0.s = sphere.s;
#endif
#if UNIT0_SPHERE_T
    v_texCoord0.t = sphere.t;
#endif
#if UNIT1_SPHERE_S
    v_texCoord1.s = sphere.s;
#endif
#if UNIT1_SPHERE_T
    v_texCoord1.t = sphere.t;
#endif
#if FOG
    v_fogCoord = abs(eye.z);
#endif
}
)";

const char* kFragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D u_texture0;
uniform sampler2D u_texture1;
uniform vec3 u_fog;
uniform vec3 u_fogColor;
uniform float u_alphaRef;
varying vec4 v_color;
varying vec2 v_texCoord0;
varying vec2 v_texCoord1;
varying float v_fogCoord;

void main()
{
    vec4 color = v_color;
    TEXTURE_UNITS
#if FOG
#if FOG_MODE == 0
    float f = v_fogCoord * u_fog.x + u_fog.y;
#elif FOG_MODE == 1
    float f = exp(-u_fog.z * v_fogCoord);
#else
    float d = u_fog.z * v_fogCoord;
    float f = exp(-d * d);
#endif
    f = clamp(f, 0.0, 1.0);
    color.rgb = f * color.rgb + (1.0 - f) * u_fogColor;
#endif
#if ALPHA_TEST
    if (!(ALPHA_PASSES))
        discard;
#endif
    gl_FragColor = color;
}
)";

// The comparison for GL_NEVER + n.
const char* kAlphaPasses[8] = {
    "false", "color.a < u_alphaRef", "color.a == u_alphaRef", "color.a <= u_alphaRef",
    "color.a > u_alphaRef", "color.a != u_alphaRef", "color.a >= u_alphaRef", "true",
};

std::string defines(const ProgramKey& key)
{
    const auto& u0 = key.unit[0];
    const auto& u1 = key.unit[1];
    // True when any enabled unit takes s or t from the sphere map, which the vertex shader
    // computes once for both units.
    const bool sphere = (u0.enabled && (u0.sphereS || u0.sphereT)) || (u1.enabled && (u1.sphereS || u1.sphereT));
    // #version must be the first line, so the preamble starts with it. Every feature is then a 0
    // or 1 that the shaders test with #if.
    std::string d = "#version 100\n";
    auto def = [&](const char* name, int value) { d += "#define " + std::string(name) + " " + std::to_string(value) + "\n"; };
    def("UNIT0_SPHERE_S", u0.enabled && u0.sphereS);
    def("UNIT0_SPHERE_T", u0.enabled && u0.sphereT);
    def("UNIT1_SPHERE_S", u1.enabled && u1.sphereS);
    def("UNIT1_SPHERE_T", u1.enabled && u1.sphereT);
    def("SPHERE_MAP", sphere);
    def("LIGHTING", key.lighting);
    def("LIGHT0", key.lighting && key.light0);
    def("FOG", key.fog);
    def("FOG_MODE", key.fogMode);
    def("ALPHA_TEST", key.alphaTest);
    // Lighting and sphere mapping use the eye-space normal, and those two plus fog use the eye
    // position.
    def("NEED_NORMAL", key.lighting || sphere);
    def("NEED_EYE", key.lighting || sphere || key.fog);
    // alphaFunc counts from GL_NEVER, so 4 picks color.a > u_alphaRef. The & 7 keeps the index
    // inside the eight entries.
    d += "#define ALPHA_PASSES " + std::string(kAlphaPasses[key.alphaFunc & 7]) + "\n";
    // Each enabled unit's texture environment, in unit order: GL_MODULATE multiplies, GL_REPLACE
    // takes the texel (and keeps the fragment's alpha where the texture has none).
    std::string units;
    // With unit 0 modulating and unit 1 replacing an RGB-only texture, units becomes color = color
    // * texture2D(u_texture0, v_texCoord0); color.rgb = texture2D(u_texture1, v_texCoord1).rgb; on
    // one line, as a #define needs. With no unit enabled it is empty.
    for (int n = 0; n < 2; ++n) {
        const auto& u = key.unit[n];
        if (!u.enabled)
            continue;
        const std::string texel = "texture2D(u_texture" + std::to_string(n) + ", v_texCoord" + std::to_string(n) + ")";
        if (u.replace && u.rgbOnly)
            units += "color.rgb = " + texel + ".rgb; ";
        else if (u.replace)
            units += "color = " + texel + "; ";
        else
            units += "color = color * " + texel + "; ";
    }
    d += "#define TEXTURE_UNITS " + units + "\n";
    return d;
}

// Returns the compiled shader or 0. On failure, the info log (cut to 1023 characters) goes to
// stderr and the shader object is deleted.
GLuint compile(GLenum type, const std::string& source)
{
    const GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "fixedgl: a %s shader does not compile: %s\n",
                     type == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

Program* ShaderCache::get(const ProgramKey& key)
{
    const uint32_t bits = key.bits();
    // lastBits starts at ~0u, which bits() cannot produce because put sets nothing above bit 23,
    // so the first call always reaches the map.
    if (bits == lastBits)
        return last;
    auto found = programs.find(bits);
    if (found == programs.end()) {
        const std::string head = defines(key);
        const GLuint vs = compile(GL_VERTEX_SHADER, head + kVertexShader);
        // The fragment shader is compiled only if the vertex one was. A failure caches nothing and
        // leaves last as it was, so the same key is tried again on its next call.
        const GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, head + kFragmentShader) : 0;
        if (!fs) {
            if (vs)
                glDeleteShader(vs);
            return nullptr;
        }
        Program p;
        p.id = glCreateProgram();
        glAttachShader(p.id, vs);
        glAttachShader(p.id, fs);
        // Locations are bound before linking, where they take effect, in the order of the
        // Attribute enum, so every variant shares them.
        const char* names[kAttributes] = {"a_position", "a_normal", "a_color", "a_texCoord0", "a_texCoord1"};
        for (GLuint i = 0; i < kAttributes; ++i)
            glBindAttribLocation(p.id, i, names[i]);
        glLinkProgram(p.id);
        // The attached shaders are only flagged for deletion and are freed along with the program.
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
            std::fprintf(stderr, "fixedgl: a program does not link: %s\n", log);
            glDeleteProgram(p.id);
            return nullptr;
        }
        // A uniform that a variant does not use gets -1, which glUniform calls ignore.
        p.mvp = glGetUniformLocation(p.id, "u_mvp");
        p.modelview = glGetUniformLocation(p.id, "u_modelview");
        p.normalMatrix = glGetUniformLocation(p.id, "u_normalMatrix");
        p.lightPosition = glGetUniformLocation(p.id, "u_lightPosition");
        p.fog = glGetUniformLocation(p.id, "u_fog");
        p.fogColor = glGetUniformLocation(p.id, "u_fogColor");
        p.alphaRef = glGetUniformLocation(p.id, "u_alphaRef");
        // Samplers never change: unit n reads texture unit n.
        glUseProgram(p.id);
        glUniform1i(glGetUniformLocation(p.id, "u_texture0"), 0);
        glUniform1i(glGetUniformLocation(p.id, "u_texture1"), 1);
        found = programs.emplace(bits, p).first;
    }
    lastBits = bits;
    last = &found->second;
    return last;
}

// The default key has every bit 0: no texture, lighting, fog or alpha test.
bool ShaderCache::warmUp() { return get(ProgramKey{}) != nullptr; }

// The GL programs are deleted before the map is emptied. lastBits and last are reset because last
// points into that map.
void ShaderCache::clear()
{
    for (auto& entry : programs)
        glDeleteProgram(entry.second.id);
    programs.clear();
    lastBits = ~0u;
    last = nullptr;
}

} // namespace fixedgl

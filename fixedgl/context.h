#pragma once
// GL 1.1's state for the subset the show uses, kept on the CPU, and the draws that turn it into
// GLES 2 calls. Server state that GLES 2 has as well (blend, depth, cull, scissor, viewport,
// clear colour, texture objects and their parameters, the active texture unit) is passed on as
// it is set; the rest (matrices, current vertex attributes, texturing and its environment,
// texgen, lighting, fog, alpha test, client arrays, display lists) lives here and reaches the
// GPU at each draw as a program variant, uniforms and vertex buffers.
//
// Display lists follow GL 1.1: glNewList(GL_COMPILE) records commands without running them
// (queries still answer from the state in force), geometry recorded between glBegin and glEnd
// or dereferenced from client arrays by glDrawElements goes into the list's own buffers once,
// and glCallList replays the commands, drawing from those buffers. A vertex attribute that the
// list never set before a vertex takes its value at replay time, as in GL.

#include "fixedgl/gl11_enums.h"
#include "fixedgl/matrix.h"
#include "fixedgl/shader_cache.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace fixedgl {

// One vertex as the layer's buffers hold it.
struct Vertex {
    float position[3];
    float normal[3];
    float color[4];
    float texCoord0[2];
    float texCoord1[2];
};

// The current values a vertex takes its attributes from.
struct CurrentValues {
    float color[4] = {1, 1, 1, 1};
    float normal[3] = {0, 0, 1};
    float texCoord[2][2] = {{0, 0}, {0, 0}};
};

// Bits for attributes set inside a list (kAttrib_ = 1 << Attribute).
constexpr uint32_t kAttribNormal = 1u << aNormal, kAttribColor = 1u << aColor,
                   kAttribTexCoord0 = 1u << aTexCoord0, kAttribTexCoord1 = 1u << aTexCoord1;
constexpr uint32_t kInheritable = kAttribNormal | kAttribColor | kAttribTexCoord0 | kAttribTexCoord1;

// Geometry ready to draw: triangles or lines, from vertices, optionally through 16-bit indices
// counted from the first vertex.
struct Batch {
    GLenum mode = GL_TRIANGLES;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0; // 0: drawn as arrays
    uint32_t inherited = 0;  // attributes taken from the current values at draw time
};

struct DisplayList;

struct TextureRecord {
    GLsizei width = 0, height = 0;
    bool hasImage = false;
    bool rgbOnly = false;
    GLenum minFilter = GL_NEAREST_MIPMAP_LINEAR;
    // Complete without mipmaps: level 0 defined and a filter that reads no other level.
    bool complete() const
    {
        return hasImage && width > 0 && height > 0 && (minFilter == GL_NEAREST || minFilter == GL_LINEAR);
    }
};

class Context {
public:
    bool create();
    void destroy();

    // State
    void enable(GLenum cap, bool on);
    bool isEnabled(GLenum cap) const;
    void enableClientState(GLenum array, bool on);
    void blendFunc(GLenum src, GLenum dst);
    void alphaFunc(GLenum func, float ref);
    void depthMask(GLboolean on);
    void cullFace(GLenum mode);
    void shadeModel(GLenum mode);
    void scissor(GLint x, GLint y, GLsizei w, GLsizei h);
    void viewport(GLint x, GLint y, GLsizei w, GLsizei h);
    void clearColor(float r, float g, float b, float a);
    void clear(GLbitfield mask);
    void fogf(GLenum name, float value);
    void fogfv(GLenum name, const float* values);
    void lightfv(GLenum light, GLenum name, const float* values);

    // Matrices
    void matrixMode(GLenum mode);
    void loadIdentity();
    void pushMatrix();
    void popMatrix();
    void translate(float x, float y, float z);
    void scale(float x, float y, float z);
    void rotate(float angle, float x, float y, float z);
    void multMatrix(const Mat4& m);

    // Current attributes and immediate mode
    void color(float r, float g, float b, float a);
    void normal(float x, float y, float z);
    void texCoord(GLenum unit, float s, float t);
    void begin(GLenum mode);
    void vertex(float x, float y, float z);
    void end();

    // Client arrays
    void clientActiveTexture(GLenum unit);
    void vertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
    void normalPointer(GLenum type, GLsizei stride, const void* pointer);
    void texCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
    void drawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);

    // Textures
    void genTextures(GLsizei n, GLuint* names);
    void deleteTextures(GLsizei n, const GLuint* names);
    void activeTexture(GLenum unit);
    void bindTexture(GLenum target, GLuint name);
    void texImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                    GLenum format, GLenum type, const void* pixels);
    void texParameter(GLenum target, GLenum name, GLint value);
    void texEnv(GLenum target, GLenum name, GLenum mode);
    void texGen(GLenum coord, GLenum name, GLenum mode);
    void pixelStore(GLenum name, GLint value);
    void readPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pixels);

    // Display lists
    GLuint genLists(GLsizei range);
    void deleteLists(GLuint list, GLsizei range);
    void newList(GLuint list, GLenum mode);
    void endList();
    void callList(GLuint list);

    // Queries
    bool getFloats(GLenum name, float* out, int& count) const;
    bool getInts(GLenum name, GLint* out) const;
    GLenum takeError();
    const GLubyte* string(GLenum name);

    bool compiling() const { return recording != nullptr; }

private:
    friend struct DisplayList;
    struct MatrixStack {
        std::vector<Mat4> entries;
        uint64_t version = 1;
        Mat4& top() { return entries.back(); }
        const Mat4& top() const { return entries.back(); }
    };
    struct ArrayPointer {
        GLint size = 4;
        GLsizei stride = 0;
        const void* pointer = nullptr;
        bool enabled = false;
    };
    struct Unit {
        bool texture2D = false;
        bool genS = false, genT = false;
        GLenum genModeS = 0x2400, genModeT = 0x2400; // GL_EYE_LINEAR
        GLenum envMode = kModulate;
        GLuint bound = 0;
        ArrayPointer texCoordArray;
    };

    void setError(GLenum error);
    MatrixStack& stack() { return matrixModeValue == kProjection ? projection : modelview; }
    void matrixChanged() { matrixVersion = stack().version = ++versionCounter; }
    TextureRecord& record(GLuint name) { return textures[name]; }

    // Vertices of one primitive group, by mode, into batches ready to draw.
    void emitPrimitives(GLenum mode, const Vertex* vertices, uint32_t count, uint32_t inherited,
                        std::vector<Vertex>& outVertices, std::vector<uint16_t>& outIndices, std::vector<Batch>& out);
    // A vertex from the client arrays (element i), the rest from the given current values.
    void fetchArrayVertex(uint32_t i, const CurrentValues& current, Vertex& v) const;

    // Draws batches from the bound array/element buffers (indices counted from the batch's first
    // vertex, offsets in bytes from buffer start).
    void draw(const Batch& batch);
    // Draws CPU-side vertices through the streaming buffers.
    void drawStreamed(std::vector<Vertex>& vertices, std::vector<uint16_t>& indices, std::vector<Batch>& batches);
    bool prepareDraw();
    void bindArrays(GLuint arrayBuffer, GLuint elementBuffer);

    // Replay of a recorded command list.
    void replay(const DisplayList& list, int depth);
    void releaseList(DisplayList& list);

    uint64_t versionCounter = 1;
    GLenum error = GL_NO_ERROR;

    // Capabilities kept here (the ones GLES has are also passed on).
    bool blend = false, depthTest = false, cullFaceOn = false, scissorTest = false;
    bool alphaTest = false, fog = false, lighting = false, light0 = false;
    GLenum blendSrc = GL_ONE, blendDst = GL_ZERO;
    GLenum alphaFuncValue = GL_ALWAYS;
    float alphaRef = 0;
    uint64_t alphaVersion = 1;
    bool depthMaskValue = true;
    GLenum cullFaceMode = GL_BACK;
    GLenum shadeModelValue = kSmooth;
    GLint scissorBox[4] = {0, 0, 0, 0};
    GLint viewportBox[4] = {0, 0, 0, 0};
    GLint maxViewport[2] = {0, 0};
    GLint maxTextureSize = 0;
    float clearColorValue[4] = {0, 0, 0, 0};
    GLenum fogMode = kExp;
    float fogDensity = 1, fogStart = 0, fogEnd = 1;
    float fogColor[4] = {0, 0, 0, 0};
    uint64_t fogVersion = 1;
    float lightPositionEye[4] = {0, 0, 1, 0};
    uint64_t lightVersion = 1;

    MatrixStack modelview, projection;
    GLenum matrixModeValue = kModelview;
    // The product projection x modelview for the versions it was made from.
    Mat4 mvp;
    float normalMat[9];
    uint64_t mvpModelview = 0, mvpProjection = 0, normalModelview = 0, matrixVersion = 0;

    CurrentValues current;
    Unit units[2];
    GLenum activeUnit = 0, clientUnit = 0;
    ArrayPointer vertexArray, normalArray, colorArray;
    GLint unpackAlignment = 4, packAlignment = 4;

    std::unordered_map<GLuint, TextureRecord> textures;

    // Immediate mode
    bool inBegin = false;
    GLenum beginMode = 0;
    std::vector<Vertex> beginVertices;
    uint32_t setInBegin = 0;
    uint32_t beginKnown = 0; // in a list: the attributes it had set at the first vertex

    // Display lists
    std::unordered_map<GLuint, std::unique_ptr<DisplayList>> lists;
    GLuint nextList = 1;
    std::unique_ptr<DisplayList> pendingList;
    DisplayList* recording = nullptr;
    GLuint recordingName = 0;

    // GLES objects and the state the layer draws with
    ShaderCache shaders;
    Program* currentProgram = nullptr;
    GLuint streamVertices = 0, streamIndices = 0;
    GLuint boundArray = 0, boundElements = 0;
    bool attribArrayOn[kAttributes] = {};
    static constexpr GLuint kNoBuffer = ~0u;
    GLuint pointerBuffer[kAttributes] = {kNoBuffer, kNoBuffer, kNoBuffer, kNoBuffer, kNoBuffer};
    uintptr_t pointerBase[kAttributes] = {};
    float attribConstant[kAttributes][4] = {};
    std::vector<Vertex> scratchVertices;
    std::vector<uint16_t> scratchIndices;
    std::vector<Batch> scratchBatches;
    std::string versionString;

public:
    // Values a command sees while a list is compiled: what the list has set so far.
    CurrentValues& valuesForVertices();
};

} // namespace fixedgl

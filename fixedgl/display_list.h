#pragma once
// A display list: the commands recorded between glNewList and glEndList, and the geometry they
// draw, moved into the list's own GLES buffers when the list is closed.

#include "fixedgl/context.h"

namespace fixedgl {

enum class Op : uint8_t {
    Enable, Disable, BlendFunc, AlphaFunc, DepthMask, CullFace, ShadeModel, Scissor, Viewport, ClearColor, Clear,
    Fogf, Fogfv, Lightfv, MatrixMode, LoadIdentity, PushMatrix, PopMatrix, Translate, Scale, Rotate, MultMatrix,
    Color, Normal, TexCoord, Draw, ActiveTexture, BindTexture, TexParameter, TexEnv, TexGen,
    CallList,
};

struct Command {
    Op op;
    GLenum a = 0;
    GLenum b = 0;
    GLint i[4] = {};
    float f[4] = {};
    uint32_t extra = 0; // batch index, or the first of 16 floats in DisplayList::matrices
};

struct DisplayList {
    std::vector<Command> commands;
    std::vector<float> matrices;
    std::vector<Batch> batches;
    GLuint vertexBuffer = 0, indexBuffer = 0;

    // While compiled: the geometry not yet in buffers, and the attribute values the list has set
    // so far (known: which of them; the others are taken at replay).
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    CurrentValues values;
    uint32_t known = 0;

    Command& add(Op op)
    {
        commands.push_back(Command{op});
        return commands.back();
    }
};

} // namespace fixedgl

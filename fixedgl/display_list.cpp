/*
 * Keeps display list names and turns the commands recorded between newList and endList into lists
 * that can be replayed. newList builds a fresh list aside and points recording at it; endList
 * moves its vertices and indices into the list's own static GLES buffers and installs it under its
 * name, releasing any older list there. callList records itself while compiling; otherwise it
 * replays the list's commands through the context's public methods, with nested calls bounded by
 * kMaxListDepth.
 */
#include "fixedgl/display_list.h"

#include "fixedgl/unsupported.h"

namespace fixedgl {

namespace {

// GL 1.1 allows a list to call lists to a depth of at least 64; deeper calls are ignored, which
// also ends a list that calls itself.
constexpr int kMaxListDepth = 64;

} // namespace

// Deletes the list's buffers but leaves the list and its map entry to the caller; zeroing each
// name makes a second call do nothing.
void Context::releaseList(DisplayList& l)
{
    // GLES unbinds a deleted buffer from every binding point, vertex attributes included: the
    // layer's record of them forgets it too.
    for (GLuint* buffer : {&l.vertexBuffer, &l.indexBuffer}) {
        if (!*buffer)
            continue;
        glDeleteBuffers(1, buffer);
        if (boundArray == *buffer)
            boundArray = 0;
        if (boundElements == *buffer)
            boundElements = 0;
        // GLES may hand the deleted name out again, and the record must not then claim that this
        // attribute reads from it.
        for (GLuint a = 0; a < kAttributes; ++a)
            if (pointerBuffer[a] == *buffer)
                pointerBuffer[a] = kNoBuffer;
        *buffer = 0;
    }
}

// Names come consecutively from nextList and are never reused: with nextList at 1, genLists(3)
// returns 1, makes empty lists 1 to 3 and leaves nextList at 4. A range of 0 returns 0 with no
// error.
GLuint Context::genLists(GLsizei range)
{
    if (range < 0) {
        setError(GL_INVALID_VALUE);
        return 0;
    }
    if (range == 0)
        return 0;
    const GLuint first = nextList;
    nextList += GLuint(range);
    // Reserved names: empty lists until compiled.
    for (GLuint n = first; n < nextList; ++n)
        lists[n] = std::make_unique<DisplayList>();
    return first;
}

void Context::deleteLists(GLuint list, GLsizei range)
{
    if (range < 0) {
        setError(GL_INVALID_VALUE);
        return;
    }
    for (GLuint n = list; n < list + GLuint(range); ++n) {
        auto found = lists.find(n);
        if (found == lists.end() || found->second.get() == recording)
            continue;
        releaseList(*found->second);
        lists.erase(found);
    }
}

// Only GL_COMPILE is taken; other modes go to unsupported() and record nothing. A nested newList,
// or one between begin and end, is GL_INVALID_OPERATION.
void Context::newList(GLuint list, GLenum mode)
{
    if (mode != kCompile) {
        unsupported("glNewList", mode);
        return;
    }
    if (list == 0) {
        setError(GL_INVALID_VALUE);
        return;
    }
    if (recording || inBegin) {
        setError(GL_INVALID_OPERATION);
        return;
    }
    // The list replaces the old one named so when it ends; until then it is built aside.
    pendingList = std::make_unique<DisplayList>();
    recording = pendingList.get();
    recordingName = list;
}

void Context::endList()
{
    if (!recording) {
        setError(GL_INVALID_OPERATION);
        return;
    }
    DisplayList& l = *recording;
    if (!l.vertices.empty()) {
        glGenBuffers(1, &l.vertexBuffer);
        // glBufferData fills whatever GL_ARRAY_BUFFER holds, so the new buffer is bound first, and
        // the element binding is left as it is.
        bindArrays(l.vertexBuffer, boundElements);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(l.vertices.size() * sizeof(Vertex)), l.vertices.data(),
                     GL_STATIC_DRAW);
    }
    if (!l.indices.empty()) {
        glGenBuffers(1, &l.indexBuffer);
        bindArrays(boundArray, l.indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(l.indices.size() * sizeof(uint16_t)), l.indices.data(),
                     GL_STATIC_DRAW);
    }
    l.vertices = {};
    l.indices = {};
    // operator[] makes the slot if the name was never generated, so any nonzero name can be
    // compiled; the old list's buffers go before the unique_ptr replaces it.
    auto& slot = lists[recordingName];
    if (slot)
        releaseList(*slot);
    slot = std::move(pendingList);
    recording = nullptr;
    recordingName = 0;
}

void Context::callList(GLuint list)
{
    // While compiling, the call is recorded and not run, even for a name that has no list yet: the
    // lookup happens at replay.
    if (recording) {
        recording->add(Op::CallList).a = list;
        return;
    }
    const auto found = lists.find(list);
    if (found != lists.end())
        replay(*found->second, 1);
}

// Each command runs again through the public method that recorded it, so it updates the CPU state
// and GLES as a direct call would; recording is null here.
void Context::replay(const DisplayList& l, int depth)
{
    for (const Command& c : l.commands) {
        switch (c.op) {
        case Op::Enable: enable(c.a, true); break;
        case Op::Disable: enable(c.a, false); break;
        case Op::BlendFunc: blendFunc(c.a, c.b); break;
        case Op::AlphaFunc: alphaFunc(c.a, c.f[0]); break;
        case Op::DepthMask: depthMask(GLboolean(c.a)); break;
        case Op::CullFace: cullFace(c.a); break;
        case Op::ShadeModel: shadeModel(c.a); break;
        case Op::Scissor: scissor(c.i[0], c.i[1], c.i[2], c.i[3]); break;
        case Op::Viewport: viewport(c.i[0], c.i[1], c.i[2], c.i[3]); break;
        case Op::ClearColor: clearColor(c.f[0], c.f[1], c.f[2], c.f[3]); break;
        case Op::Clear: clear(c.a); break;
        case Op::Fogf: fogf(c.a, c.f[0]); break;
        case Op::Fogfv: fogfv(c.a, c.f); break;
        case Op::Lightfv: lightfv(c.a, c.b, c.f); break;
        case Op::MatrixMode: matrixMode(c.a); break;
        case Op::LoadIdentity: loadIdentity(); break;
        case Op::PushMatrix: pushMatrix(); break;
        case Op::PopMatrix: popMatrix(); break;
        case Op::Translate: translate(c.f[0], c.f[1], c.f[2]); break;
        case Op::Scale: scale(c.f[0], c.f[1], c.f[2]); break;
        case Op::Rotate: rotate(c.f[0], c.f[1], c.f[2], c.f[3]); break;
        case Op::MultMatrix: {
            Mat4 m;
            std::copy(l.matrices.begin() + c.extra, l.matrices.begin() + c.extra + 16, m.m);
            multMatrix(m);
            break;
        }
        case Op::Color: color(c.f[0], c.f[1], c.f[2], c.f[3]); break;
        case Op::Normal: normal(c.f[0], c.f[1], c.f[2]); break;
        case Op::TexCoord: texCoord(c.a, c.f[0], c.f[1]); break;
        case Op::Draw:
            if (prepareDraw()) {
                // The list's buffers are bound again before each draw, because a nested list may
                // have left its own buffers bound; a false prepareDraw skips the draw.
                bindArrays(l.vertexBuffer, l.indexBuffer);
                draw(l.batches[c.extra]);
            }
            break;
        case Op::ActiveTexture: activeTexture(c.a); break;
        case Op::BindTexture: bindTexture(GL_TEXTURE_2D, c.a); break;
        case Op::TexParameter: texParameter(GL_TEXTURE_2D, c.a, c.i[0]); break;
        case Op::TexEnv: texEnv(kTextureEnv, kTextureEnvMode, c.a); break;
        case Op::TexGen: texGen(c.a, kTextureGenMode, c.b); break;
        case Op::CallList:
            // With the outermost call at depth 1, at most 64 lists nest; a list calling itself
            // runs 64 times and then stops.
            if (depth < kMaxListDepth) {
                const auto found = lists.find(c.a);
                if (found != lists.end())
                    replay(*found->second, depth + 1);
            }
            break;
        }
    }
}

} // namespace fixedgl

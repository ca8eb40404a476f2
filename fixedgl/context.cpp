/*
 * Emulates a GL 1.1 fixed-function context on top of a shader-based GL. Context mirrors every
 * piece of fixed-function state itself and passes on to the driver only what the driver has too.
 * While a display list is being recorded, most calls become ops in it instead of taking effect.
 * Vertices from glBegin/glEnd and glDrawElements are turned by emitPrimitives into batches of
 * interleaved Vertex records. drawStreamed uploads those batches into two stream buffers, and
 * prepareDraw picks a program from a key built from the mirrored state. Each program keeps the
 * version numbers of the uniforms it last received, so values are uploaded again only after a call
 * has changed them.
 */
#include "fixedgl/context.h"

#include "fixedgl/display_list.h"
#include "fixedgl/unsupported.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fixedgl {

// In debug builds this prints the call and the value in hex and aborts. In release builds it does
// nothing, so the caller's own code after it decides what happens; most callers return straight
// away.
void unsupported(const char* call, GLenum value)
{
#ifndef NDEBUG
    std::fprintf(stderr, "fixedgl: %s(0x%04X) is outside the layer's GL subset\n", call, unsigned(value));
    std::abort();
#else
    (void)call;
    (void)value;
#endif
}

// The text form, for conditions that no single enum value names.
void unsupported(const char* call, const char* what)
{
#ifndef NDEBUG
    std::fprintf(stderr, "fixedgl: %s: %s is outside the layer's GL subset\n", call, what);
    std::abort();
#else
    (void)call;
    (void)what;
#endif
}

namespace {

// GL 1.1's minimum for the projection stack is 2; both stacks get the modelview's 32.
constexpr size_t kStackDepth = 32;

// GL_MAX_TEXTURE_UNITS: the two units the show's two-pass draw uses.
constexpr GLint kUnits = 2;

void copy4(float* to, const float* from) { std::memcpy(to, from, 4 * sizeof(float)); }

} // namespace

// Starts from a default-constructed Context, so nothing survives from an earlier create. Each
// stack gets its one identity entry, and matrixVersion takes a fresh number from the counter.
// Texture name 0 gets a record so that binding or querying the default texture finds one. If the
// shaders fail to warm up, the call returns false before any buffer exists.
bool Context::create()
{
    *this = Context();
    modelview.entries.assign(1, Mat4::identity());
    projection.entries.assign(1, Mat4::identity());
    matrixVersion = ++versionCounter;
    textures[0] = TextureRecord();
    if (!shaders.warmUp())
        return false;
    glGenBuffers(1, &streamVertices);
    glGenBuffers(1, &streamIndices);
    GLint box[4];
    // The starting viewport and scissor boxes are read once from the driver. After this the
    // getters answer from these copies and never query again.
    glGetIntegerv(GL_VIEWPORT, box);
    std::copy(box, box + 4, viewportBox);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    std::copy(box, box + 4, scissorBox);
    // maxViewport is the bound that viewport() clamps its stored box to.
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    // GLES starts where GL 1.1 does for everything it shares but the unpack alignment
    // (both 4) and the attribute constants: GL 1.1's current colour is white.
    for (GLuint a = 0; a < kAttributes; ++a)
        glDisableVertexAttribArray(a);
    return true;
}

void Context::destroy()
{
    // Lists are released while the textures and buffers they may use still exist. After that the
    // programs, the two stream buffers and every texture but name 0 are deleted, in that order.
    for (auto& entry : lists)
        releaseList(*entry.second);
    lists.clear();
    shaders.clear();
    glDeleteBuffers(1, &streamVertices);
    glDeleteBuffers(1, &streamIndices);
    for (auto& entry : textures)
        if (entry.first != 0)
            glDeleteTextures(1, &entry.first);
    textures.clear();
    *this = Context();
}

// Like GL's error flag: the first error is kept and later ones are dropped until takeError reads
// it.
void Context::setError(GLenum e)
{
    if (error == GL_NO_ERROR)
        error = e;
}

// The glGetError counterpart: it returns the kept error and clears it.
GLenum Context::takeError()
{
    const GLenum e = error;
    error = GL_NO_ERROR;
    return e;
}

// While a list records, attribute calls write into the list's own copy of the current values. The
// context's current values stay as they are until the list is replayed.
CurrentValues& Context::valuesForVertices() { return recording ? recording->values : current; }

// ---- capabilities and simple state ----

void Context::enable(GLenum cap, bool on)
{
    // Recorded as an op without the capability being checked here. The check happens only when the
    // call is applied.
    if (recording) {
        recording->add(on ? Op::Enable : Op::Disable).a = cap;
        return;
    }
    // Used for the capabilities the shader GL also has: the flag is mirrored and the call is
    // passed to the driver.
    auto passOn = [&](bool& flag) {
        flag = on;
        if (on)
            glEnable(cap);
        else
            glDisable(cap);
    };
    switch (cap) {
    case GL_BLEND: passOn(blend); break;
    case GL_DEPTH_TEST: passOn(depthTest); break;
    case GL_CULL_FACE: passOn(cullFaceOn); break;
    case GL_SCISSOR_TEST: passOn(scissorTest); break;
    // The fixed-function capabilities below exist only as flags. prepareDraw reads them into the
    // program key, and GL_TEXTURE_2D and texgen belong to the active unit.
    case GL_TEXTURE_2D: units[activeUnit].texture2D = on; break;
    case kTextureGenS: units[activeUnit].genS = on; break;
    case kTextureGenT: units[activeUnit].genT = on; break;
    case kAlphaTest: alphaTest = on; break;
    case kFog: fog = on; break;
    case kLighting: lighting = on; break;
    case kLight0: light0 = on; break;
    default: unsupported(on ? "glEnable" : "glDisable", cap);
    }
}

// Answered from the mirrored flags, with no driver query. The texture coordinate array is the
// client unit's, while GL_TEXTURE_2D is the active unit's.
bool Context::isEnabled(GLenum cap) const
{
    switch (cap) {
    case GL_BLEND: return blend;
    case GL_DEPTH_TEST: return depthTest;
    case GL_CULL_FACE: return cullFaceOn;
    case GL_SCISSOR_TEST: return scissorTest;
    case GL_TEXTURE_2D: return units[activeUnit].texture2D;
    case kTextureGenS: return units[activeUnit].genS;
    case kTextureGenT: return units[activeUnit].genT;
    case kAlphaTest: return alphaTest;
    case kFog: return fog;
    case kLighting: return lighting;
    case kLight0: return light0;
    case kVertexArray: return vertexArray.enabled;
    case kNormalArray: return normalArray.enabled;
    case kColorArray: return colorArray.enabled;
    case kTextureCoordArray: return units[clientUnit].texCoordArray.enabled;
    default: unsupported("glIsEnabled", cap); return false;
    }
}

// Client state stays out of lists. At glDrawElements time the pointers and enable flags in force
// are read into the list's vertices.
void Context::enableClientState(GLenum array, bool on)
{
    // Client state: never recorded in a list.
    switch (array) {
    case kVertexArray: vertexArray.enabled = on; break;
    case kNormalArray: normalArray.enabled = on; break;
    case kTextureCoordArray: units[clientUnit].texCoordArray.enabled = on; break;
    // A colour array cannot be enabled. In release builds the flag stays false, and
    // fetchArrayVertex always takes the current colour.
    case kColorArray:
        if (on)
            unsupported("glEnableClientState", array);
        colorArray.enabled = false;
        break;
    default: unsupported(on ? "glEnableClientState" : "glDisableClientState", array);
    }
}

void Context::blendFunc(GLenum src, GLenum dst)
{
    if (recording) {
        auto& c = recording->add(Op::BlendFunc);
        c.a = src;
        c.b = dst;
        return;
    }
    // The mirror answers the kBlendSrc and kBlendDst queries in getInts.
    blendSrc = src;
    blendDst = dst;
    glBlendFunc(src, dst);
}

void Context::alphaFunc(GLenum func, float ref)
{
    // This accepts only the eight comparison functions, GL_NEVER to GL_ALWAYS. prepareDraw stores
    // alphaFuncValue - GL_NEVER in the key as a small index, so that index stays between 0 and 7.
    if (func < GL_NEVER || func > GL_ALWAYS) {
        unsupported("glAlphaFunc", func);
        return;
    }
    if (recording) {
        auto& c = recording->add(Op::AlphaFunc);
        c.a = func;
        c.f[0] = ref;
        return;
    }
    // A recorded reference value is stored unclamped and is clamped here when applied. The new
    // alphaVersion makes prepareDraw upload the reference value again.
    alphaFuncValue = func;
    alphaRef = std::clamp(ref, 0.0f, 1.0f);
    alphaVersion = ++versionCounter;
}

void Context::depthMask(GLboolean on)
{
    if (recording) {
        recording->add(Op::DepthMask).a = on;
        return;
    }
    depthMaskValue = on != GL_FALSE;
    glDepthMask(on);
}

void Context::cullFace(GLenum mode)
{
    if (recording) {
        recording->add(Op::CullFace).a = mode;
        return;
    }
    cullFaceMode = mode;
    glCullFace(mode);
}

// Only flat and smooth are accepted. The mode is merely stored, and emitPrimitives and
// drawElements act on it when vertices are turned into batches.
void Context::shadeModel(GLenum mode)
{
    if (mode != kFlat && mode != kSmooth) {
        unsupported("glShadeModel", mode);
        return;
    }
    if (recording) {
        recording->add(Op::ShadeModel).a = mode;
        return;
    }
    shadeModelValue = mode;
}

void Context::scissor(GLint x, GLint y, GLsizei w, GLsizei h)
{
    // Recorded unchecked: negative sizes are refused only when the call is applied.
    if (recording) {
        auto& c = recording->add(Op::Scissor);
        c.i[0] = x, c.i[1] = y, c.i[2] = w, c.i[3] = h;
        return;
    }
    if (w < 0 || h < 0) {
        setError(GL_INVALID_VALUE);
        return;
    }
    scissorBox[0] = x, scissorBox[1] = y, scissorBox[2] = w, scissorBox[3] = h;
    glScissor(x, y, w, h);
}

void Context::viewport(GLint x, GLint y, GLsizei w, GLsizei h)
{
    if (recording) {
        auto& c = recording->add(Op::Viewport);
        c.i[0] = x, c.i[1] = y, c.i[2] = w, c.i[3] = h;
        return;
    }
    if (w < 0 || h < 0) {
        setError(GL_INVALID_VALUE);
        return;
    }
    // The box is passed on first, and then its stored copy is limited to maxViewport. For example,
    // a width of 10000 with a largest viewport of 4096 is stored as 4096.
    glViewport(x, y, w, h);
    // The box as the driver keeps it, clamped to its largest viewport; no query, which would
    // stall a browser's GL.
    viewportBox[0] = x, viewportBox[1] = y;
    viewportBox[2] = std::min(w, maxViewport[0]), viewportBox[3] = std::min(h, maxViewport[1]);
}

void Context::clearColor(float r, float g, float b, float a)
{
    if (recording) {
        auto& c = recording->add(Op::ClearColor);
        c.f[0] = r, c.f[1] = g, c.f[2] = b, c.f[3] = a;
        return;
    }
    // Each component is clamped to [0, 1] before it is stored and sent. For example, (1.5, -2,
    // 0.5, 1) becomes (1, 0, 0.5, 1).
    const float v[4] = {std::clamp(r, 0.0f, 1.0f), std::clamp(g, 0.0f, 1.0f), std::clamp(b, 0.0f, 1.0f),
                        std::clamp(a, 0.0f, 1.0f)};
    copy4(clearColorValue, v);
    glClearColor(v[0], v[1], v[2], v[3]);
}

void Context::clear(GLbitfield mask)
{
    // The mask is checked before recording, so a list never holds a clear with foreign bits in it.
    if (mask & ~GLbitfield(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)) {
        unsupported("glClear", GLenum(mask));
        return;
    }
    if (recording) {
        recording->add(Op::Clear).a = mask;
        return;
    }
    glClear(mask);
}

void Context::fogf(GLenum name, float value)
{
    // The fog mode arrives as a float holding an enum, and it is checked against the three modes
    // before any recording.
    if (name == kFogMode && value != float(kLinear) && value != float(kExp) && value != float(kExp2)) {
        unsupported("glFogf(GL_FOG_MODE)", GLenum(value));
        return;
    }
    if (name != kFogMode && name != kFogStart && name != kFogEnd && name != kFogDensity) {
        unsupported("glFogf", name);
        return;
    }
    if (recording) {
        auto& c = recording->add(Op::Fogf);
        c.a = name;
        c.f[0] = value;
        return;
    }
    switch (name) {
    case kFogMode: fogMode = GLenum(value); break;
    case kFogStart: fogStart = value; break;
    case kFogEnd: fogEnd = value; break;
    // A negative density is refused only when applied. A recorded one reaches this check at
    // replay.
    case kFogDensity:
        if (value < 0) {
            setError(GL_INVALID_VALUE);
            return;
        }
        fogDensity = value;
        break;
    }
    // The new fogVersion makes prepareDraw upload the fog uniforms again on each program's next
    // draw.
    fogVersion = ++versionCounter;
}

void Context::fogfv(GLenum name, const float* values)
{
    // A name other than the colour goes through fogf with the first value only.
    if (name != kFogColor) {
        fogf(name, values[0]);
        return;
    }
    if (recording) {
        auto& c = recording->add(Op::Fogfv);
        c.a = name;
        copy4(c.f, values);
        return;
    }
    for (int i = 0; i < 4; ++i)
        fogColor[i] = std::clamp(values[i], 0.0f, 1.0f);
    fogVersion = ++versionCounter;
}

void Context::lightfv(GLenum light, GLenum name, const float* values)
{
    // The only light accepted is light 0's position.
    if (light != kLight0 || name != kPosition) {
        unsupported("glLightfv", light != kLight0 ? light : name);
        return;
    }
    if (recording) {
        auto& c = recording->add(Op::Lightfv);
        c.a = light;
        c.b = name;
        copy4(c.f, values);
        return;
    }
    // Into eye space by the modelview in force now.
    transformPoint(modelview.top(), values, lightPositionEye);
    lightVersion = ++versionCounter;
}

// ---- matrices ----

void Context::matrixMode(GLenum mode)
{
    if (mode != kModelview && mode != kProjection) {
        unsupported("glMatrixMode", mode);
        return;
    }
    if (recording) {
        recording->add(Op::MatrixMode).a = mode;
        return;
    }
    matrixModeValue = mode;
}

void Context::loadIdentity()
{
    if (recording) {
        recording->add(Op::LoadIdentity);
        return;
    }
    // Every change to a top matrix is followed by matrixChanged, and the draw path tracks these
    // changes through its version numbers.
    stack().top() = Mat4::identity();
    matrixChanged();
}

void Context::pushMatrix()
{
    if (recording) {
        recording->add(Op::PushMatrix);
        return;
    }
    MatrixStack& s = stack();
    // The limit is 32 entries, counting the base one. A push beyond that sets kStackOverflow and
    // leaves the stack as it was.
    if (s.entries.size() >= kStackDepth) {
        setError(kStackOverflow);
        return;
    }
    // No matrixChanged: the new top is a copy, so the matrix in force does not change.
    s.entries.push_back(s.top());
}

void Context::popMatrix()
{
    if (recording) {
        recording->add(Op::PopMatrix);
        return;
    }
    MatrixStack& s = stack();
    // The base entry is never popped; trying sets kStackUnderflow.
    if (s.entries.size() <= 1) {
        setError(kStackUnderflow);
        return;
    }
    s.entries.pop_back();
    matrixChanged();
}

void Context::translate(float x, float y, float z)
{
    if (recording) {
        auto& c = recording->add(Op::Translate);
        c.f[0] = x, c.f[1] = y, c.f[2] = z;
        return;
    }
    fixedgl::translate(stack().top(), x, y, z);
    matrixChanged();
}


void Context::scale(float x, float y, float z)
{
    if (recording) {
        auto& c = recording->add(Op::Scale);
        c.f[0] = x, c.f[1] = y, c.f[2] = z;
        return;
    }
    fixedgl::scale(stack().top(), x, y, z);
    matrixChanged();
}

void Context::rotate(float angle, float x, float y, float z)
{
    if (recording) {
        auto& c = recording->add(Op::Rotate);
        c.f[0] = angle, c.f[1] = x, c.f[2] = y, c.f[3] = z;
        return;
    }
    fixedgl::rotate(stack().top(), angle, x, y, z);
    matrixChanged();
}

void Context::multMatrix(const Mat4& m)
{
    if (recording) {
        auto& c = recording->add(Op::MultMatrix);
        // The 16 floats go into the list's shared matrix pool, and extra holds the offset of the
        // first one.
        c.extra = uint32_t(recording->matrices.size());
        recording->matrices.insert(recording->matrices.end(), m.m, m.m + 16);
        return;
    }
    // The top is multiplied on the right, as GL does, so m acts on vertices first.
    stack().top() = multiply(stack().top(), m);
    matrixChanged();
}

// ---- current values and immediate mode ----

void Context::color(float r, float g, float b, float a)
{
    CurrentValues& v = valuesForVertices();
    v.color[0] = r, v.color[1] = g, v.color[2] = b, v.color[3] = a;
    // In a list, known records that the list has set the colour. Inside glBegin the colour only
    // travels with each vertex, and end adds one op for the final value. Outside glBegin it
    // becomes a Color op right away.
    if (recording) {
        recording->known |= kAttribColor;
        if (inBegin) {
            setInBegin |= kAttribColor;
        } else {
            auto& c = recording->add(Op::Color);
            copy4(c.f, v.color);
        }
    }
}

void Context::normal(float x, float y, float z)
{
    CurrentValues& v = valuesForVertices();
    v.normal[0] = x, v.normal[1] = y, v.normal[2] = z;
    if (recording) {
        recording->known |= kAttribNormal;
        if (inBegin) {
            setInBegin |= kAttribNormal;
        } else {
            auto& c = recording->add(Op::Normal);
            c.f[0] = x, c.f[1] = y, c.f[2] = z;
        }
    }
}

void Context::texCoord(GLenum unit, float s, float t)
{
    // unit here is a 0-based index, not a GL_TEXTUREi enum. The message adds GL_TEXTURE0 back so
    // it shows the enum.
    if (unit >= GLenum(kUnits)) {
        unsupported("glMultiTexCoordARB", GL_TEXTURE0 + unit);
        return;
    }
    CurrentValues& v = valuesForVertices();
    v.texCoord[unit][0] = s, v.texCoord[unit][1] = t;
    if (recording) {
        const uint32_t bit = unit ? kAttribTexCoord1 : kAttribTexCoord0;
        recording->known |= bit;
        if (inBegin) {
            setInBegin |= bit;
        } else {
            auto& c = recording->add(Op::TexCoord);
            c.a = unit;
            c.f[0] = s, c.f[1] = t;
        }
    }
}

void Context::begin(GLenum mode)
{
    if (mode != GL_TRIANGLES && mode != GL_LINES && mode != kQuads) {
        unsupported("glBegin", mode);
        return;
    }
    // A nested glBegin is refused, and the primitive already open continues.
    if (inBegin) {
        setError(GL_INVALID_OPERATION);
        return;
    }
    inBegin = true;
    beginMode = mode;
    beginVertices.clear();
    setInBegin = 0;
}

void Context::vertex(float x, float y, float z)
{
    if (!inBegin)
        return; // GL leaves a vertex outside glBegin/glEnd undefined; nothing is drawn
    // One batch has a single inherited mask for all its vertices. So within one glBegin, a list
    // must not set an attribute for the first time after the first vertex. Otherwise some vertices
    // would need the replay-time value and others their own.
    if (recording && !beginVertices.empty() && recording->known != beginKnown)
        unsupported("a display list", "an attribute first set between two vertices of one glBegin");
    // The list's known attributes as they stand at the first vertex decide the mask for the whole
    // primitive.
    if (recording && beginVertices.empty())
        beginKnown = recording->known;
    // Each vertex gets a snapshot of every current attribute, whether or not it was set inside
    // this glBegin.
    const CurrentValues& v = valuesForVertices();
    Vertex out;
    out.position[0] = x, out.position[1] = y, out.position[2] = z;
    std::memcpy(out.normal, v.normal, sizeof out.normal);
    std::memcpy(out.color, v.color, sizeof out.color);
    std::memcpy(out.texCoord0, v.texCoord[0], sizeof out.texCoord0);
    std::memcpy(out.texCoord1, v.texCoord[1], sizeof out.texCoord1);
    beginVertices.push_back(out);
}

void Context::end()
{
    if (!inBegin) {
        setError(GL_INVALID_OPERATION);
        return;
    }
    inBegin = false;
    if (recording) {
        // The attributes the list had not set by the first vertex are inherited. At replay they
        // take the context's current values instead of the snapshots.
        const uint32_t inherited = kInheritable & ~beginKnown;
        const size_t first = recording->batches.size();
        emitPrimitives(beginMode, beginVertices.data(), uint32_t(beginVertices.size()), inherited,
                       recording->vertices, recording->indices, recording->batches);
        // Each new batch gets a Draw op, and the op's extra holds the batch's index in the list.
        for (size_t b = first; b < recording->batches.size(); ++b)
            recording->add(Op::Draw).extra = uint32_t(b);
        // GL's current values after the list's glEnd: the last ones set inside it.
        const CurrentValues& v = recording->values;
        if (setInBegin & kAttribColor)
            copy4(recording->add(Op::Color).f, v.color);
        if (setInBegin & kAttribNormal) {
            auto& c = recording->add(Op::Normal);
            c.f[0] = v.normal[0], c.f[1] = v.normal[1], c.f[2] = v.normal[2];
        }
        for (GLenum unit = 0; unit < 2; ++unit)
            if (setInBegin & (unit ? kAttribTexCoord1 : kAttribTexCoord0)) {
                auto& c = recording->add(Op::TexCoord);
                c.a = unit;
                c.f[0] = v.texCoord[unit][0], c.f[1] = v.texCoord[unit][1];
            }
        return;
    }
    // Outside a list, nothing is inherited: every attribute comes from the per-vertex snapshots.
    // The scratch vectors hold only this primitive, and it is drawn at once.
    scratchVertices.clear();
    scratchIndices.clear();
    scratchBatches.clear();
    emitPrimitives(beginMode, beginVertices.data(), uint32_t(beginVertices.size()), 0, scratchVertices,
                   scratchIndices, scratchBatches);
    drawStreamed(scratchVertices, scratchIndices, scratchBatches);
}

void Context::emitPrimitives(GLenum mode, const Vertex* in, uint32_t count, uint32_t inherited,
                             std::vector<Vertex>& outVertices, std::vector<uint16_t>& outIndices,
                             std::vector<Batch>& out)
{
    const uint32_t perPrimitive = mode == kQuads ? 4 : mode == GL_TRIANGLES ? 3 : 2;
    // For example, 7 vertices as triangles keep 6 (two triangles), and 7 as quads keep 4. Fewer
    // than one primitive returns with nothing added.
    count -= count % perPrimitive; // an unfinished primitive draws nothing
    if (count == 0)
        return;
    const size_t base = outVertices.size();
    outVertices.insert(outVertices.end(), in, in + count);
    if (shadeModelValue == kFlat) {
        // One colour per primitive, its last vertex's (GL 1.1's provoking vertex for triangles,
        // lines and quads). Flat shading with lighting would need the lit colour of that vertex:
        // the show lights only smoothly shaded meshes.
        if (lighting && !recording)
            unsupported("glShadeModel(GL_FLAT)", "lighting with flat shading");
        // Each vertex of a primitive but the last takes the last one's colour. Vertices are
        // already unshared here, so one vertex never needs two colours.
        for (uint32_t p = 0; p < count; p += perPrimitive) {
            const Vertex& last = outVertices[base + p + perPrimitive - 1];
            for (uint32_t k = 0; k + 1 < perPrimitive; ++k)
                std::memcpy(outVertices[base + p + k].color, last.color, sizeof last.color);
        }
    }
    // Triangles and lines become one batch for their whole range, with firstIndex and indexCount
    // left as constructed.
    if (mode != kQuads) {
        Batch b;
        b.mode = mode;
        b.firstVertex = uint32_t(base);
        b.vertexCount = count;
        b.inherited = inherited;
        out.push_back(b);
        return;
    }
    // Quads as two triangles each, (0, 1, 3) and (1, 2, 3): the split the reference rasteriser
    // makes, so the shared diagonal and the interpolation across it match. 16-bit indices count
    // from each batch's first vertex; a batch holds at most 16384 quads.
    constexpr uint32_t kQuadsPerBatch = 16384;
    // A batch of 16384 quads spans 65536 vertices, so its largest index, 4 x 16383 + 3 = 65535,
    // still fits 16 bits. For example, 20000 quads make a batch of 16384 and one of 3616, and the
    // second starts 65536 vertices further on.
    for (uint32_t q0 = 0; q0 < count / 4; q0 += kQuadsPerBatch) {
        const uint32_t quads = std::min(kQuadsPerBatch, count / 4 - q0);
        Batch b;
        b.mode = GL_TRIANGLES;
        b.firstVertex = uint32_t(base + 4 * q0);
        b.vertexCount = 4 * quads;
        b.firstIndex = uint32_t(outIndices.size());
        b.indexCount = 6 * quads;
        b.inherited = inherited;
        for (uint32_t q = 0; q < quads; ++q) {
            const uint16_t v = uint16_t(4 * q);
            const uint16_t idx[6] = {v, uint16_t(v + 1), uint16_t(v + 3), uint16_t(v + 1), uint16_t(v + 2),
                                     uint16_t(v + 3)};
            outIndices.insert(outIndices.end(), idx, idx + 6);
        }
        out.push_back(b);
    }
}

// ---- client arrays ----

void Context::clientActiveTexture(GLenum unit)
{
    // The subtraction is unsigned, so an enum below GL_TEXTURE0 wraps to a huge index and is
    // refused as well.
    const GLenum u = unit - GL_TEXTURE0;
    if (u >= GLenum(kUnits)) {
        unsupported("glClientActiveTextureARB", unit);
        return;
    }
    clientUnit = u;
}

void Context::vertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    if (type != GL_FLOAT || size < 2 || size > 3) {
        unsupported("glVertexPointer", type != GL_FLOAT ? type : GLenum(size));
        return;
    }
    vertexArray.size = size;
    // A stride of 0 means tightly packed: 8 or 12 bytes for 2 or 3 floats. Only the pointer is
    // kept, so the data must still be there when glDrawElements reads it.
    vertexArray.stride = stride ? stride : GLsizei(size * sizeof(float));
    vertexArray.pointer = pointer;
}

void Context::normalPointer(GLenum type, GLsizei stride, const void* pointer)
{
    if (type != GL_FLOAT) {
        unsupported("glNormalPointer", type);
        return;
    }
    normalArray.size = 3;
    normalArray.stride = stride ? stride : GLsizei(3 * sizeof(float));
    normalArray.pointer = pointer;
}

void Context::texCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    if (type != GL_FLOAT || size != 2) {
        unsupported("glTexCoordPointer", type != GL_FLOAT ? type : GLenum(size));
        return;
    }
    // Set on the client unit, which can differ from the active unit used by glBindTexture.
    ArrayPointer& a = units[clientUnit].texCoordArray;
    a.size = size;
    a.stride = stride ? stride : GLsizei(size * sizeof(float));
    a.pointer = pointer;
}

void Context::fetchArrayVertex(uint32_t i, const CurrentValues& values, Vertex& v) const
{
    // Element i sits i x stride bytes from the array's pointer.
    auto at = [i](const ArrayPointer& a) {
        return reinterpret_cast<const float*>(static_cast<const char*>(a.pointer) + size_t(i) * size_t(a.stride));
    };
    const float* p = at(vertexArray);
    v.position[0] = p[0];
    v.position[1] = p[1];
    // With two-float positions, z is 0.
    v.position[2] = vertexArray.size > 2 ? p[2] : 0.0f;
    // A disabled array falls back to the given current values. The colour always does, because no
    // colour array can be enabled.
    std::memcpy(v.normal, normalArray.enabled ? at(normalArray) : values.normal, sizeof v.normal);
    std::memcpy(v.color, values.color, sizeof v.color);
    std::memcpy(v.texCoord0, units[0].texCoordArray.enabled ? at(units[0].texCoordArray) : values.texCoord[0],
                sizeof v.texCoord0);
    std::memcpy(v.texCoord1, units[1].texCoordArray.enabled ? at(units[1].texCoordArray) : values.texCoord[1],
                sizeof v.texCoord1);
}

void Context::drawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    if (mode != GL_TRIANGLES && mode != GL_LINES && mode != kQuads) {
        unsupported("glDrawElements", mode);
        return;
    }
    // Checks run in this order: an unsupported mode, then the index type (INVALID_ENUM), then a
    // negative count (INVALID_VALUE), then being inside glBegin (INVALID_OPERATION).
    if (type != GL_UNSIGNED_INT && type != GL_UNSIGNED_SHORT && type != GL_UNSIGNED_BYTE) {
        setError(GL_INVALID_ENUM);
        return;
    }
    if (count < 0) {
        setError(GL_INVALID_VALUE);
        return;
    }
    if (inBegin) {
        setError(GL_INVALID_OPERATION);
        return;
    }
    // No vertex array, no elements or no index pointer returns silently, with no error set.
    if (!vertexArray.enabled || count == 0 || !indices)
        return; // without positions GL draws nothing
    auto index = [&](GLsizei k) -> uint32_t {
        switch (type) {
        case GL_UNSIGNED_INT: return static_cast<const GLuint*>(indices)[k];
        case GL_UNSIGNED_SHORT: return static_cast<const GLushort*>(indices)[k];
        default: return static_cast<const GLubyte*>(indices)[k];
        }
    };
    // Finding the lowest and highest index lets the fast path copy only the vertices that are
    // used.
    uint32_t lo = ~0u, hi = 0;
    for (GLsizei k = 0; k < count; ++k) {
        const uint32_t i = index(k);
        lo = std::min(lo, i);
        hi = std::max(hi, i);
    }
    // In a list, the arrays are read now and attributes from disabled arrays are the list's own
    // (taken at replay where the list has not set them).
    const CurrentValues& values = valuesForVertices();
    uint32_t inherited = 0;
    if (recording) {
        // Inherited attributes are those the list has not set and that no enabled array supplies.
        // At replay they take the context's current values.
        inherited = kInheritable & ~recording->known;
        if (normalArray.enabled)
            inherited &= ~kAttribNormal;
        if (units[0].texCoordArray.enabled)
            inherited &= ~kAttribTexCoord0;
        if (units[1].texCoordArray.enabled)
            inherited &= ~kAttribTexCoord1;
    }
    std::vector<Vertex>& vertices = recording ? recording->vertices : scratchVertices;
    std::vector<uint16_t>& outIndices = recording ? recording->indices : scratchIndices;
    std::vector<Batch>& batches = recording ? recording->batches : scratchBatches;
    if (!recording) {
        scratchVertices.clear();
        scratchIndices.clear();
        scratchBatches.clear();
    }
    const size_t firstBatch = batches.size();
    const uint32_t span = hi - lo + 1;
    // The fast path: smooth triangles whose index range fits 16 bits share vertices. For example,
    // indices {100, 101, 102, 101, 103, 102} give a span of 4, copy vertices 100 to 103, and index
    // them as {0, 1, 2, 1, 3, 2}. A trailing partial triangle is dropped.
    if (mode == GL_TRIANGLES && shadeModelValue == kSmooth && span <= 65536u) {
        // The elements' range of vertices once, and the elements as 16-bit indices into it.
        Batch b;
        b.mode = GL_TRIANGLES;
        b.firstVertex = uint32_t(vertices.size());
        b.vertexCount = span;
        b.firstIndex = uint32_t(outIndices.size());
        b.indexCount = uint32_t(count - count % 3);
        b.inherited = inherited;
        vertices.resize(vertices.size() + span);
        for (uint32_t i = 0; i < span; ++i)
            fetchArrayVertex(lo + i, values, vertices[b.firstVertex + i]);
        for (uint32_t k = 0; k < b.indexCount; ++k)
            outIndices.push_back(uint16_t(index(GLsizei(k)) - lo));
        if (b.indexCount)
            batches.push_back(b);
    } else {
        // Everything else gets one vertex per element, and then the same processing as
        // glBegin/glEnd. Flat shading needs this, since each primitive takes its own copy of the
        // last vertex's colour.
        std::vector<Vertex> expanded(static_cast<size_t>(count));
        for (GLsizei k = 0; k < count; ++k)
            fetchArrayVertex(index(k), values, expanded[size_t(k)]);
        emitPrimitives(mode, expanded.data(), uint32_t(count), inherited, vertices, outIndices, batches);
    }
    if (recording) {
        for (size_t b = firstBatch; b < batches.size(); ++b)
            recording->add(Op::Draw).extra = uint32_t(b);
    } else {
        drawStreamed(scratchVertices, scratchIndices, scratchBatches);
    }
}

// ---- textures ----

void Context::genTextures(GLsizei n, GLuint* names)
{
    if (n < 0) {
        setError(GL_INVALID_VALUE);
        return;
    }
    // Every name the driver returns gets a fresh record, replacing any record the name already
    // had.
    glGenTextures(n, names);
    for (GLsizei i = 0; i < n; ++i)
        textures[names[i]] = TextureRecord();
}

void Context::deleteTextures(GLsizei n, const GLuint* names)
{
    for (GLsizei i = 0; i < n; ++i) {
        const GLuint name = names[i];
        // Name 0 and names without a record are skipped.
        if (name == 0 || !textures.count(name))
            continue;
        glDeleteTextures(1, &name);
        textures.erase(name);
        // A deleted texture that was bound leaves its units with texture 0.
        for (Unit& u : units)
            if (u.bound == name)
                u.bound = 0;
    }
}

void Context::activeTexture(GLenum unit)
{
    // Like clientActiveTexture, an enum below GL_TEXTURE0 wraps and is refused.
    const GLenum u = unit - GL_TEXTURE0;
    if (u >= GLenum(kUnits)) {
        unsupported("glActiveTextureARB", unit);
        return;
    }
    if (recording) {
        recording->add(Op::ActiveTexture).a = unit;
        return;
    }
    // This server-side unit, used by binding, texture state and the enables, is kept apart from
    // clientUnit.
    activeUnit = u;
    glActiveTexture(unit);
}

void Context::bindTexture(GLenum target, GLuint name)
{
    if (target != GL_TEXTURE_2D) {
        unsupported("glBindTexture", target);
        return;
    }
    if (recording) {
        recording->add(Op::BindTexture).a = name;
        return;
    }
    // A name this context has never seen gets a record on its first bind, so texImage2D and
    // prepareDraw find one for it.
    if (!textures.count(name)) {
        // GL 1.1 makes a texture on the first bind of an unused name; GLES 2 does too, WebGL
        // does not, so the name is made here.
        textures[name] = TextureRecord();
    }
    units[activeUnit].bound = name;
    glBindTexture(GL_TEXTURE_2D, name);
}

void Context::texImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                         GLint border, GLenum format, GLenum type, const void* pixels)
{
    if (recording) {
        unsupported("glTexImage2D", "a texture image inside a display list");
        return;
    }
    // Only level 0, no border and unsigned bytes in RGB or RGBA are accepted.
    if (target != GL_TEXTURE_2D || level != 0 || border != 0 || type != GL_UNSIGNED_BYTE ||
        (format != GL_RGB && format != GL_RGBA)) {
        unsupported("glTexImage2D", target != GL_TEXTURE_2D ? target : level ? GLenum(level)
                                    : border ? GLenum(border) : type != GL_UNSIGNED_BYTE ? type : format);
        return;
    }
    // The GL 1.1 component counts, kThree and kFour, are taken as RGB and RGBA.
    GLenum internal = GLenum(internalFormat);
    if (internal == kThree)
        internal = GL_RGB;
    if (internal == kFour)
        internal = GL_RGBA;
    // GLES keeps the pixels' format as the texture's: the show always passes the two equal.
    if (internal != format) {
        unsupported("glTexImage2D", internal);
        return;
    }
    if (width < 0 || height < 0) {
        setError(GL_INVALID_VALUE);
        return;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    // The record on the bound name notes the size, that an image exists and whether it lacks
    // alpha. prepareDraw reads complete() and rgbOnly from it.
    TextureRecord& r = record(units[activeUnit].bound);
    r.width = width;
    r.height = height;
    r.hasImage = true;
    r.rgbOnly = format == GL_RGB;
}

void Context::texParameter(GLenum target, GLenum name, GLint value)
{
    if (target != GL_TEXTURE_2D) {
        unsupported("glTexParameter", target);
        return;
    }
    GLint v = value;
    switch (name) {
    case GL_TEXTURE_MIN_FILTER:
        if (v != GL_NEAREST && v != GL_LINEAR && v != GL_NEAREST_MIPMAP_NEAREST && v != GL_LINEAR_MIPMAP_NEAREST &&
            v != GL_NEAREST_MIPMAP_LINEAR && v != GL_LINEAR_MIPMAP_LINEAR) {
            unsupported("glTexParameter(GL_TEXTURE_MIN_FILTER)", GLenum(v));
            return;
        }
        break;
    case GL_TEXTURE_MAG_FILTER:
        if (v != GL_NEAREST && v != GL_LINEAR) {
            unsupported("glTexParameter(GL_TEXTURE_MAG_FILTER)", GLenum(v));
            return;
        }
        break;
    case GL_TEXTURE_WRAP_S:
    case GL_TEXTURE_WRAP_T:
        // GL_CLAMP lets linear filtering at the edge blend in the border colour; GLES has only
        // clamping to the edge texels, which is what a borderless texture shows at the nearest
        // filter and all but the outermost half texel shows at the linear one.
        if (v == GLint(kClamp))
            v = GL_CLAMP_TO_EDGE;
        if (v != GL_REPEAT && v != GL_CLAMP_TO_EDGE) {
            unsupported("glTexParameter(GL_TEXTURE_WRAP)", GLenum(value));
            return;
        }
        break;
    default: unsupported("glTexParameter", name); return;
    }
    if (recording) {
        auto& c = recording->add(Op::TexParameter);
        c.a = name;
        c.i[0] = value;
        return;
    }
    // The minifying filter is kept in the record because it is read back when the texture is
    // tested for completeness.
    if (name == GL_TEXTURE_MIN_FILTER)
        record(units[activeUnit].bound).minFilter = GLenum(v);
    glTexParameteri(GL_TEXTURE_2D, name, v);
}

void Context::texEnv(GLenum target, GLenum name, GLenum mode)
{
    // Only the environment mode, and only modulate or replace, on the active unit. prepareDraw
    // turns replace into a key flag.
    if (target != kTextureEnv || name != kTextureEnvMode || (mode != kModulate && mode != kReplace)) {
        unsupported("glTexEnvf", target != kTextureEnv ? target : name != kTextureEnvMode ? name : mode);
        return;
    }
    if (recording) {
        recording->add(Op::TexEnv).a = mode;
        return;
    }
    units[activeUnit].envMode = mode;
}

void Context::texGen(GLenum coord, GLenum name, GLenum mode)
{
    // Only sphere mapping for S and T is accepted. The mode is stored per active unit, while the
    // generation itself is switched by enabling kTextureGenS and kTextureGenT.
    if ((coord != kS && coord != kT) || name != kTextureGenMode || mode != kSphereMap) {
        unsupported("glTexGeni", coord != kS && coord != kT ? coord : name != kTextureGenMode ? name : mode);
        return;
    }
    if (recording) {
        auto& c = recording->add(Op::TexGen);
        c.a = coord;
        c.b = mode;
        return;
    }
    (coord == kS ? units[activeUnit].genModeS : units[activeUnit].genModeT) = mode;
}

void Context::pixelStore(GLenum name, GLint value)
{
    if ((name != GL_UNPACK_ALIGNMENT && name != GL_PACK_ALIGNMENT) ||
        (value != 1 && value != 2 && value != 4 && value != 8)) {
        unsupported("glPixelStorei", name);
        return;
    }
    (name == GL_UNPACK_ALIGNMENT ? unpackAlignment : packAlignment) = value;
    glPixelStorei(name, value);
}

void Context::readPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pixels)
{
    if ((format != GL_RGBA && format != GL_RGB) || type != GL_UNSIGNED_BYTE) {
        unsupported("glReadPixels", format != GL_RGBA && format != GL_RGB ? format : type);
        return;
    }
    if (w < 0 || h < 0) {
        setError(GL_INVALID_VALUE);
        return;
    }
    if (format == GL_RGBA) {
        glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        return;
    }
    // GLES reads RGBA only (for certain): read so and drop the alpha, rows padded to the pack alignment.
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    // At alignment 4, RGBA rows of w x 4 bytes are packed with no gaps, so the temporary buffer
    // can be indexed densely. The caller's alignment is restored right after.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    // Output rows are w x 3 bytes, rounded up to the pack alignment. For example, w = 5 at
    // alignment 4 gives 15 bytes, stored as rows of 16.
    const size_t row = (size_t(w) * 3 + size_t(packAlignment) - 1) / size_t(packAlignment) * size_t(packAlignment);
    for (GLsizei r = 0; r < h; ++r)
        for (GLsizei c = 0; c < w; ++c) {
            const uint8_t* p = &rgba[(size_t(r) * size_t(w) + size_t(c)) * 4];
            uint8_t* q = static_cast<uint8_t*>(pixels) + size_t(r) * row + size_t(c) * 3;
            q[0] = p[0], q[1] = p[1], q[2] = p[2];
        }
}

// ---- queries ----

bool Context::getFloats(GLenum name, float* out, int& count) const
{
    // This returns false for a name it does not know. For the names it handles, count is the
    // number of floats written.
    count = 1;
    auto put = [&](const float* v, int n) {
        std::memcpy(out, v, size_t(n) * sizeof(float));
        count = n;
    };
    switch (name) {
    case kModelviewMatrix: put(modelview.top().m, 16); return true;
    case kProjectionMatrix: put(projection.top().m, 16); return true;
    // These are the context's own current values, even while a list is recording into its copy.
    case kCurrentColor: put(current.color, 4); return true;
    case kCurrentNormal: put(current.normal, 3); return true;
    case kCurrentTextureCoords: {
        // Texture coordinates come from the active unit, padded with r = 0 and q = 1.
        const float v[4] = {current.texCoord[activeUnit][0], current.texCoord[activeUnit][1], 0, 1};
        put(v, 4);
        return true;
    }
    case GL_COLOR_CLEAR_VALUE: put(clearColorValue, 4); return true;
    case kFogColor: put(fogColor, 4); return true;
    case kFogStart: out[0] = fogStart; return true;
    case kFogEnd: out[0] = fogEnd; return true;
    case kFogDensity: out[0] = fogDensity; return true;
    case kAlphaTestRef: out[0] = alphaRef; return true;
    default: break;
    }
    GLint ints[4];
    if (!getInts(name, ints))
        return false;
    // Integer state is converted to float: four values for the two boxes, one for everything else.
    count = (name == GL_VIEWPORT || name == GL_SCISSOR_BOX) ? 4 : 1;
    for (int i = 0; i < count; ++i)
        out[i] = float(ints[i]);
    return true;
}

bool Context::getInts(GLenum name, GLint* out) const
{
    // Answered only from mirrored state; no call reaches the driver.
    switch (name) {
    case GL_MAX_TEXTURE_SIZE: out[0] = maxTextureSize; return true;
    case GL_VIEWPORT: std::copy(viewportBox, viewportBox + 4, out); return true;
    case GL_SCISSOR_BOX: std::copy(scissorBox, scissorBox + 4, out); return true;
    case kMatrixModeName: out[0] = GLint(matrixModeValue); return true;
    case kModelviewStackDepth: out[0] = GLint(modelview.entries.size()); return true;
    case kProjectionStackDepth: out[0] = GLint(projection.entries.size()); return true;
    case kTextureBinding2D: out[0] = GLint(units[activeUnit].bound); return true;
    case kActiveTextureName: out[0] = GLint(GL_TEXTURE0 + activeUnit); return true;
    case kClientActiveTexture: out[0] = GLint(GL_TEXTURE0 + clientUnit); return true;
    case kMaxTextureUnits: out[0] = kUnits; return true;
    case kBlendSrc: out[0] = GLint(blendSrc); return true;
    case kBlendDst: out[0] = GLint(blendDst); return true;
    case kAlphaTestFunc: out[0] = GLint(alphaFuncValue); return true;
    case GL_CULL_FACE_MODE: out[0] = GLint(cullFaceMode); return true;
    case kShadeModelName: out[0] = GLint(shadeModelValue); return true;
    case GL_DEPTH_WRITEMASK: out[0] = depthMaskValue; return true;
    case kFogMode: out[0] = GLint(fogMode); return true;
    case GL_UNPACK_ALIGNMENT: out[0] = unpackAlignment; return true;
    case GL_PACK_ALIGNMENT: out[0] = packAlignment; return true;
    case kListIndex: out[0] = GLint(recordingName); return true;
    // This reports GL_COMPILE while a list records and 0 otherwise.
    case kListMode: out[0] = recording ? GLint(kCompile) : 0; return true;
    default: return false;
    }
}

const GLubyte* Context::string(GLenum name)
{
    switch (name) {
    case GL_VENDOR:
    case GL_RENDERER: return glGetString(name);
    case GL_VERSION:
        // The text lives in a member, so the returned pointer stays valid until the next
        // GL_VERSION query rebuilds it.
        versionString = "1.1 fixedgl over ";
        versionString += reinterpret_cast<const char*>(glGetString(GL_VERSION));
        return reinterpret_cast<const GLubyte*>(versionString.c_str());
    case GL_EXTENSIONS:
        // The extension list is fixed, whatever the driver has.
        return reinterpret_cast<const GLubyte*>("GL_ARB_multitexture GL_EXT_compiled_vertex_array");
    default: setError(GL_INVALID_ENUM); return nullptr;
    }
}

// ---- drawing ----

bool Context::prepareDraw()
{
    ProgramKey key;
    for (int u = 0; u < kUnits; ++u) {
        const Unit& unit = units[u];
        // A unit counts in the key only if GL_TEXTURE_2D is on for it and its bound texture exists
        // and is complete. Otherwise the key leaves that unit disabled.
        if (!unit.texture2D)
            continue;
        const auto found = textures.find(unit.bound);
        // GL 1.1: an incomplete texture turns its unit off.
        if (found == textures.end() || !found->second.complete())
            continue;
        auto& k = key.unit[u];
        k.enabled = true;
        k.replace = unit.envMode == kReplace;
        k.rgbOnly = found->second.rgbOnly;
        k.sphereS = unit.genS;
        k.sphereT = unit.genT;
        if ((unit.genS && unit.genModeS != kSphereMap) || (unit.genT && unit.genModeT != kSphereMap))
            unsupported("a draw", "texgen other than sphere map");
    }
    key.lighting = lighting;
    key.light0 = light0;
    key.fog = fog;
    key.fogMode = fogMode == kLinear ? 0 : fogMode == kExp ? 1 : 2;
    key.alphaTest = alphaTest;
    // This is between 0 and 7, because alphaFunc refuses anything outside GL_NEVER to GL_ALWAYS.
    key.alphaFunc = uint8_t(alphaFuncValue - GL_NEVER);

    Program* p = shaders.get(key);
    // With no program for the key, the draw is skipped.
    if (!p)
        return false;
    if (p != currentProgram) {
        glUseProgram(p->id);
        currentProgram = p;
    }
    // Each program remembers the matrix version it last received. Switching to a program uploads
    // matrices only if they changed after that program last drew.
    if (p->matrixVersion != matrixVersion) {
        const uint64_t mv = modelview.version, pr = projection.version;
        // The product is cached per pair of stack versions and computed only when one of the two
        // has changed.
        if (mvpModelview != mv || mvpProjection != pr) {
            mvp = multiply(projection.top(), modelview.top());
            mvpModelview = mv;
            mvpProjection = pr;
        }
        glUniformMatrix4fv(p->mvp, 1, GL_FALSE, mvp.m);
        if (p->modelview >= 0)
            glUniformMatrix4fv(p->modelview, 1, GL_FALSE, modelview.top().m);
        // The normal matrix is computed only for a program that uses it, and at most once per
        // modelview version.
        if (p->normalMatrix >= 0) {
            if (normalModelview != mv) {
                normalMatrix(modelview.top(), normalMat);
                normalModelview = mv;
            }
            glUniformMatrix3fv(p->normalMatrix, 1, GL_FALSE, normalMat);
        }
        p->matrixVersion = matrixVersion;
    }
    if (p->lightPosition >= 0 && p->lightVersion != lightVersion) {
        glUniform4fv(p->lightPosition, 1, lightPositionEye);
        p->lightVersion = lightVersion;
    }
    if (p->fog >= 0 && p->fogVersion != fogVersion) {
        // As the reference forms them: f = c * scale + bias, scale = -1 / (end - start).
        const float scale = fogEnd == fogStart ? 1.0f : -1.0f / (fogEnd - fogStart);
        glUniform3f(p->fog, scale, fogEnd * -scale, fogDensity);
        glUniform3f(p->fogColor, fogColor[0], fogColor[1], fogColor[2]);
        p->fogVersion = fogVersion;
    }
    if (p->alphaRef >= 0 && p->alphaVersion != alphaVersion) {
        glUniform1f(p->alphaRef, alphaRef);
        p->alphaVersion = alphaVersion;
    }
    return true;
}

void Context::bindArrays(GLuint arrayBuffer, GLuint elementBuffer)
{
    // The cached binding skips redundant binds. draw also reads boundArray to tell whether its
    // attribute pointers are still current.
    if (boundArray != arrayBuffer) {
        glBindBuffer(GL_ARRAY_BUFFER, arrayBuffer);
        boundArray = arrayBuffer;
    }
    if (boundElements != elementBuffer) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer);
        boundElements = elementBuffer;
    }
}

void Context::draw(const Batch& batch)
{
    // The byte offset of the batch's first vertex is built into every attribute pointer. Indices
    // and the glDrawArrays range therefore count from that vertex, matching emitPrimitives'
    // batch-relative indices.
    const uintptr_t base = uintptr_t(batch.firstVertex) * sizeof(Vertex);
    const struct {
        GLint size;
        size_t offset;
    } layout[kAttributes] = {
        {3, offsetof(Vertex, position)}, {3, offsetof(Vertex, normal)},       {4, offsetof(Vertex, color)},
        {2, offsetof(Vertex, texCoord0)}, {2, offsetof(Vertex, texCoord1)},
    };
    for (GLuint a = 0; a < kAttributes; ++a) {
        // Bit a of inherited is read as attribute a, so each kAttrib bit used to build inherited
        // must equal 1 << its attribute's index in layout.
        const bool fromArray = !(batch.inherited & (1u << a));
        if (fromArray) {
            // A pointer names its buffer object, so it stays valid across new storage for that buffer.
            if (pointerBuffer[a] != boundArray || pointerBase[a] != base) {
                glVertexAttribPointer(a, layout[a].size, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                      reinterpret_cast<const void*>(base + layout[a].offset));
                pointerBuffer[a] = boundArray;
                pointerBase[a] = base;
            }
        } else {
            // An inherited attribute becomes a constant from the context's current values, padded
            // with (0, 0, 0, 1). For example, a texture coordinate (s, t) is sent as (s, t, 0, 1).
            float v[4] = {0, 0, 0, 1};
            switch (a) {
            case aNormal: std::memcpy(v, current.normal, 3 * sizeof(float)); break;
            case aColor: std::memcpy(v, current.color, 4 * sizeof(float)); break;
            case aTexCoord0: std::memcpy(v, current.texCoord[0], 2 * sizeof(float)); break;
            case aTexCoord1: std::memcpy(v, current.texCoord[1], 2 * sizeof(float)); break;
            }
            // The constant is sent only when it differs from the last one sent for that attribute.
            if (std::memcmp(v, attribConstant[a], sizeof v) != 0) {
                glVertexAttrib4fv(a, v);
                std::memcpy(attribConstant[a], v, sizeof v);
            }
        }
        if (fromArray != attribArrayOn[a]) {
            if (fromArray)
                glEnableVertexAttribArray(a);
            else
                glDisableVertexAttribArray(a);
            attribArrayOn[a] = fromArray;
        }
    }
    // Quads and fast-path triangles have indices. Plain triangles and lines are drawn as a vertex
    // range.
    if (batch.indexCount)
        glDrawElements(batch.mode, GLsizei(batch.indexCount), GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(uintptr_t(batch.firstIndex) * sizeof(uint16_t)));
    else
        glDrawArrays(batch.mode, 0, GLsizei(batch.vertexCount));
}

void Context::drawStreamed(std::vector<Vertex>& vertices, std::vector<uint16_t>& indices, std::vector<Batch>& batches)
{
    // Nothing is uploaded when there are no batches or no program fits the state.
    if (batches.empty() || !prepareDraw())
        return;
    bindArrays(streamVertices, streamIndices);
    // Fresh storage for every upload: the driver never waits for the previous draw to finish with it.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STREAM_DRAW);
    // With no indices the element buffer keeps its old contents, which no batch of this upload
    // reads.
    if (!indices.empty())
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(),
                     GL_STREAM_DRAW);
    // Every batch shares the one upload and differs only in its offsets.
    for (const Batch& b : batches)
        draw(b);
}

} // namespace fixedgl

// The GL and GLU functions the route headers send the show's calls to, and the platform's side
// of the layer (fixedgl.h).

#include "fixedgl/fixedgl.h"

#include "fixedgl/context.h"
#include "fixedgl/display_list.h"
#include "fixedgl/unsupported.h"

#include <cstdio>
#include <cstring>

namespace fixedgl {
namespace {

// The one Context every entry point below works on, reached from the extern "C" functions through
// the using-declaration.
Context context;
// True only while create() has succeeded for the current GLES context; it decides whether
// contextDestroyed makes GLES calls.
bool live = false;

} // namespace

bool contextCreated()
{
    // A context made without the last one's contextDestroyed(): that one's objects went with it,
    // and the layer's records of them go now, without GLES calls into the new context.
    live = context.create();
    // On failure live stays false, so the contextDestroyed that follows deletes nothing in GLES.
    if (!live)
        std::fprintf(stderr, "fixedgl: the GLES 2 context cannot run the layer's shaders\n");
    return live;
}

void contextDestroyed()
{
    if (live)
        context.destroy();
    // Clearing live after destroy makes a repeated call do nothing.
    live = false;
}

} // namespace fixedgl

using fixedgl::context;

extern "C" {

// Each wrapper forwards its call unchanged; error checks, recording into an open list and passing
// state on to GLES all happen in Context. glIsEnabled only turns the bool into GL_TRUE or
// GL_FALSE.
void fixedgl_glEnable(GLenum cap) { context.enable(cap, true); }
void fixedgl_glDisable(GLenum cap) { context.enable(cap, false); }
GLboolean fixedgl_glIsEnabled(GLenum cap) { return context.isEnabled(cap) ? GL_TRUE : GL_FALSE; }
void fixedgl_glEnableClientState(GLenum array) { context.enableClientState(array, true); }
void fixedgl_glDisableClientState(GLenum array) { context.enableClientState(array, false); }
void fixedgl_glBlendFunc(GLenum src, GLenum dst) { context.blendFunc(src, dst); }
// GLclampf arrives as a plain float; no clamping is done on this side.
void fixedgl_glAlphaFunc(GLenum func, GLclampf ref) { context.alphaFunc(func, ref); }
void fixedgl_glDepthMask(GLboolean flag) { context.depthMask(flag); }
void fixedgl_glCullFace(GLenum mode) { context.cullFace(mode); }
void fixedgl_glShadeModel(GLenum mode) { context.shadeModel(mode); }
void fixedgl_glScissor(GLint x, GLint y, GLsizei w, GLsizei h) { context.scissor(x, y, w, h); }
void fixedgl_glViewport(GLint x, GLint y, GLsizei w, GLsizei h) { context.viewport(x, y, w, h); }
void fixedgl_glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) { context.clearColor(r, g, b, a); }
void fixedgl_glClear(GLbitfield mask) { context.clear(mask); }
void fixedgl_glFogf(GLenum name, GLfloat value) { context.fogf(name, value); }
void fixedgl_glFogfv(GLenum name, const GLfloat* values) { context.fogfv(name, values); }
void fixedgl_glLightfv(GLenum light, GLenum name, const GLfloat* values) { context.lightfv(light, name, values); }

// These apply to the stack that matrixMode chose, which is modelview unless projection was picked.
void fixedgl_glMatrixMode(GLenum mode) { context.matrixMode(mode); }
void fixedgl_glLoadIdentity(void) { context.loadIdentity(); }
void fixedgl_glPushMatrix(void) { context.pushMatrix(); }
void fixedgl_glPopMatrix(void) { context.popMatrix(); }
void fixedgl_glTranslatef(GLfloat x, GLfloat y, GLfloat z) { context.translate(x, y, z); }
void fixedgl_glScalef(GLfloat x, GLfloat y, GLfloat z) { context.scale(x, y, z); }
void fixedgl_glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) { context.rotate(angle, x, y, z); }

// perspective() builds the matrix and reports whether it could; when it returns false, the current
// matrix is left as it was and no GL error is set here.
void fixedgl_gluPerspective(double fovy, double aspect, double zNear, double zFar)
{
    fixedgl::Mat4 m;
    if (fixedgl::perspective(fovy, aspect, zNear, zFar, m))
        context.multMatrix(m);
}

// lookAtRotation gets the view direction, not the centre: eye (0,0,5) and centre (0,0,0) give
// (0,0,-5). Because these are two operations, an open list records them as a matrix multiply
// followed by a translate.
void fixedgl_gluLookAt(double eyeX, double eyeY, double eyeZ, double centreX, double centreY, double centreZ,
                       double upX, double upY, double upZ)
{
    // The rotation, then the translation by the eye as a second matrix operation, as GLU issues them.
    context.multMatrix(fixedgl::lookAtRotation(centreX - eyeX, centreY - eyeY, centreZ - eyeZ, upX, upY, upZ));
    // The eye is narrowed from double to float for translate.
    context.translate(float(-eyeX), float(-eyeY), float(-eyeZ));
}

void fixedgl_glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { context.color(r, g, b, a); }
// Reads v[0] to v[3], so v must point at four floats.
void fixedgl_glColor4fv(const GLfloat* v) { context.color(v[0], v[1], v[2], v[3]); }
void fixedgl_glNormal3f(GLfloat x, GLfloat y, GLfloat z) { context.normal(x, y, z); }
// glTexCoord2f sets unit 0, passed as an index and not as GL_TEXTURE0.
void fixedgl_glTexCoord2f(GLfloat s, GLfloat t) { context.texCoord(0, s, t); }
void fixedgl_glBegin(GLenum mode) { context.begin(mode); }
void fixedgl_glVertex3f(GLfloat x, GLfloat y, GLfloat z) { context.vertex(x, y, z); }
void fixedgl_glEnd(void) { context.end(); }

// The unit enum becomes an index by subtracting GL_TEXTURE0; for example, GL_TEXTURE1 gives 1. The
// one-coordinate form sets t to 0.
void fixedgl_glMultiTexCoord1fARB(GLenum unit, GLfloat s) { context.texCoord(unit - GL_TEXTURE0, s, 0); }
void fixedgl_glMultiTexCoord2fARB(GLenum unit, GLfloat s, GLfloat t) { context.texCoord(unit - GL_TEXTURE0, s, t); }
void fixedgl_glMultiTexCoord3fARB(GLenum unit, GLfloat s, GLfloat t, GLfloat)
{
    // r has no use for a 2D texture.
    context.texCoord(unit - GL_TEXTURE0, s, t);
}
// s and t are passed undivided, so only q = 1 gives the coordinate GL would; any other q is
// reported through unsupported() and still applied as if it were 1.
void fixedgl_glMultiTexCoord4fARB(GLenum unit, GLfloat s, GLfloat t, GLfloat, GLfloat q)
{
    if (q != 1.0f)
        fixedgl::unsupported("glMultiTexCoord4fARB", "a q other than 1");
    context.texCoord(unit - GL_TEXTURE0, s, t);
}
// Unlike texCoord, activeTexture and clientActiveTexture get the unit enum itself, not an index.
void fixedgl_glActiveTextureARB(GLenum unit) { context.activeTexture(unit); }
void fixedgl_glClientActiveTextureARB(GLenum unit) { context.clientActiveTexture(unit); }

// Only the pointer is kept: the arrays are read at each draw, and by glDrawElements into a list's
// buffers when compiling, so they must stay valid until then.
void fixedgl_glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer)
{
    context.vertexPointer(size, type, stride, pointer);
}
void fixedgl_glNormalPointer(GLenum type, GLsizei stride, const GLvoid* pointer)
{
    context.normalPointer(type, stride, pointer);
}
void fixedgl_glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer)
{
    context.texCoordPointer(size, type, stride, pointer);
}
void fixedgl_glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices)
{
    context.drawElements(mode, count, type, indices);
}
// The arrays are read at every draw, which GL allows for locked arrays as well.
void fixedgl_glLockArraysEXT(GLint, GLsizei) {}
void fixedgl_glUnlockArraysEXT(void) {}

void fixedgl_glGenTextures(GLsizei n, GLuint* names) { context.genTextures(n, names); }
void fixedgl_glDeleteTextures(GLsizei n, const GLuint* names) { context.deleteTextures(n, names); }
void fixedgl_glBindTexture(GLenum target, GLuint name) { context.bindTexture(target, name); }
void fixedgl_glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                          GLint border, GLenum format, GLenum type, const GLvoid* pixels)
{
    context.texImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}
void fixedgl_glTexParameteri(GLenum target, GLenum name, GLint value) { context.texParameter(target, name, value); }
// The float is truncated to GLint; enum values such as GL_LINEAR are whole numbers that a float
// holds exactly, so they arrive unchanged.
void fixedgl_glTexParameterf(GLenum target, GLenum name, GLfloat value)
{
    context.texParameter(target, name, GLint(value));
}
// The mode is sent through a float the same way and cast back to GLenum.
void fixedgl_glTexEnvf(GLenum target, GLenum name, GLfloat value) { context.texEnv(target, name, GLenum(value)); }
void fixedgl_glTexGeni(GLenum coord, GLenum name, GLint mode) { context.texGen(coord, name, GLenum(mode)); }
void fixedgl_glPixelStorei(GLenum name, GLint value) { context.pixelStore(name, value); }
void fixedgl_glReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, GLvoid* pixels)
{
    context.readPixels(x, y, w, h, format, type, pixels);
}

GLuint fixedgl_glGenLists(GLsizei range) { return context.genLists(range); }
void fixedgl_glDeleteLists(GLuint list, GLsizei range) { context.deleteLists(list, range); }
void fixedgl_glNewList(GLuint list, GLenum mode) { context.newList(list, mode); }
void fixedgl_glEndList(void) { context.endList(); }
void fixedgl_glCallList(GLuint list) { context.callList(list); }

void fixedgl_glGetFloatv(GLenum name, GLfloat* out)
{
    // The count that getFloats reports is not needed here; a name it cannot answer goes to
    // unsupported().
    int count = 0;
    if (!context.getFloats(name, out, count))
        fixedgl::unsupported("glGetFloatv", name);
}
void fixedgl_glGetIntegerv(GLenum name, GLint* out)
{
    if (!context.getInts(name, out))
        fixedgl::unsupported("glGetIntegerv", name);
}
GLenum fixedgl_glGetError(void) { return context.takeError(); }
const GLubyte* fixedgl_glGetString(GLenum name) { return context.string(name); }
// Finish and flush have no state in the layer and go straight to GLES.
void fixedgl_glFinish(void) { glFinish(); }
void fixedgl_glFlush(void) { glFlush(); }

} // extern "C"

namespace fixedgl {

// Matches name exactly and case-sensitively with strcmp against a table built once, on the first
// call; the names carry the gl prefix, so "glEnable" gives fixedgl_glEnable. GLU functions are not
// in the table, so they have no address here.
Proc procAddress(const char* name)
{
    struct Entry {
        const char* name;
        Proc proc;
    };
// #fn turns the GL name into the table's string and fixedgl_##fn names the wrapper; the cast drops
// the signature, so the caller must cast the Proc back to the right one before calling.
#define FIXEDGL_ENTRY(fn) {#fn, reinterpret_cast<Proc>(&fixedgl_##fn)}
    static const Entry entries[] = {
        FIXEDGL_ENTRY(glEnable), FIXEDGL_ENTRY(glDisable), FIXEDGL_ENTRY(glIsEnabled),
        FIXEDGL_ENTRY(glEnableClientState), FIXEDGL_ENTRY(glDisableClientState), FIXEDGL_ENTRY(glBlendFunc),
        FIXEDGL_ENTRY(glAlphaFunc), FIXEDGL_ENTRY(glDepthMask), FIXEDGL_ENTRY(glCullFace),
        FIXEDGL_ENTRY(glShadeModel), FIXEDGL_ENTRY(glScissor), FIXEDGL_ENTRY(glViewport),
        FIXEDGL_ENTRY(glClearColor), FIXEDGL_ENTRY(glClear), FIXEDGL_ENTRY(glFogf), FIXEDGL_ENTRY(glFogfv),
        FIXEDGL_ENTRY(glLightfv), FIXEDGL_ENTRY(glMatrixMode), FIXEDGL_ENTRY(glLoadIdentity),
        FIXEDGL_ENTRY(glPushMatrix), FIXEDGL_ENTRY(glPopMatrix), FIXEDGL_ENTRY(glTranslatef),
        FIXEDGL_ENTRY(glScalef), FIXEDGL_ENTRY(glRotatef), FIXEDGL_ENTRY(glColor4f), FIXEDGL_ENTRY(glColor4fv),
        FIXEDGL_ENTRY(glNormal3f), FIXEDGL_ENTRY(glTexCoord2f), FIXEDGL_ENTRY(glBegin), FIXEDGL_ENTRY(glVertex3f),
        FIXEDGL_ENTRY(glEnd), FIXEDGL_ENTRY(glMultiTexCoord1fARB), FIXEDGL_ENTRY(glMultiTexCoord2fARB),
        FIXEDGL_ENTRY(glMultiTexCoord3fARB), FIXEDGL_ENTRY(glMultiTexCoord4fARB),
        FIXEDGL_ENTRY(glActiveTextureARB), FIXEDGL_ENTRY(glClientActiveTextureARB),
        FIXEDGL_ENTRY(glVertexPointer), FIXEDGL_ENTRY(glNormalPointer), FIXEDGL_ENTRY(glTexCoordPointer),
        FIXEDGL_ENTRY(glDrawElements), FIXEDGL_ENTRY(glLockArraysEXT), FIXEDGL_ENTRY(glUnlockArraysEXT),
        FIXEDGL_ENTRY(glGenTextures), FIXEDGL_ENTRY(glDeleteTextures), FIXEDGL_ENTRY(glBindTexture),
        FIXEDGL_ENTRY(glTexImage2D), FIXEDGL_ENTRY(glTexParameteri), FIXEDGL_ENTRY(glTexParameterf),
        FIXEDGL_ENTRY(glTexEnvf), FIXEDGL_ENTRY(glTexGeni), FIXEDGL_ENTRY(glPixelStorei),
        FIXEDGL_ENTRY(glReadPixels), FIXEDGL_ENTRY(glGenLists), FIXEDGL_ENTRY(glDeleteLists),
        FIXEDGL_ENTRY(glNewList), FIXEDGL_ENTRY(glEndList), FIXEDGL_ENTRY(glCallList),
        FIXEDGL_ENTRY(glGetFloatv), FIXEDGL_ENTRY(glGetIntegerv), FIXEDGL_ENTRY(glGetError),
        FIXEDGL_ENTRY(glGetString), FIXEDGL_ENTRY(glFinish), FIXEDGL_ENTRY(glFlush),
    };
#undef FIXEDGL_ENTRY
    // A null name gives nullptr before any strcmp is made.
    if (!name)
        return nullptr;
    for (const Entry& e : entries)
        if (std::strcmp(e.name, name) == 0)
            return e.proc;
    return nullptr;
}

} // namespace fixedgl

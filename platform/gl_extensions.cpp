/*
 * Defines the extension entry points as null pointers and fills them in loadGlExtensions, one
 * lookup by name each from the driver of the current context. Success requires only the six
 * multitexture pointers. The two compiled-vertex-array pointers may stay null after a true result,
 * so code using them must check first.
 */
#include "platform/gl_extensions.h"

#include "platform/gl_procs.h"
#include "platform/message_box.h"

namespace glext {

// Not required by loadGlExtensions, so these two may be null after a successful load.
PFNGLUNLOCKARRAYSEXTPROC unlockArraysEXT = nullptr;
PFNGLLOCKARRAYSEXTPROC lockArraysEXT = nullptr;
PFNGLMULTITEXCOORD1FARBPROC multiTexCoord1fARB = nullptr;
PFNGLMULTITEXCOORD2FARBPROC multiTexCoord2fARB = nullptr;
PFNGLMULTITEXCOORD3FARBPROC multiTexCoord3fARB = nullptr;
PFNGLMULTITEXCOORD4FARBPROC multiTexCoord4fARB = nullptr;
PFNGLACTIVETEXTUREARBPROC activeTextureARB = nullptr;
PFNGLCLIENTACTIVETEXTUREARBPROC clientActiveTextureARB = nullptr;

} // namespace glext

bool loadGlExtensions()
{
    using namespace glext;
    // All eight lookups run before any check, so each pointer ends up either null or set, whatever
    // the others gave.
    platform::fetchGlProc(unlockArraysEXT, "glUnlockArraysEXT");
    platform::fetchGlProc(lockArraysEXT, "glLockArraysEXT");
    platform::fetchGlProc(multiTexCoord1fARB, "glMultiTexCoord1fARB");
    platform::fetchGlProc(multiTexCoord2fARB, "glMultiTexCoord2fARB");
    platform::fetchGlProc(multiTexCoord3fARB, "glMultiTexCoord3fARB");
    platform::fetchGlProc(multiTexCoord4fARB, "glMultiTexCoord4fARB");
    platform::fetchGlProc(activeTextureARB, "glActiveTextureARB");
    platform::fetchGlProc(clientActiveTextureARB, "glClientActiveTextureARB");

    // Compiled vertex arrays are optional; multitexturing is not.
    if (multiTexCoord1fARB && multiTexCoord2fARB && multiTexCoord3fARB && multiTexCoord4fARB && activeTextureARB &&
        clientActiveTextureARB)
        return true;
    platform::messageBox("Your OpenGL does not support either multitexturing or lockarray.", "OpenGL Setup Error!",
                         platform::MessageIcon::Error);
    // Pointers already fetched are left as they are.
    return false;
}

#include "platform/gl_extensions.h"

#include "platform/gl_procs.h"
#include "platform/message_box.h"

namespace glext {

PFNGLUNLOCKARRAYSEXTPROC unlockArraysEXT = nullptr;
PFNGLLOCKARRAYSEXTPROC lockArraysEXT = nullptr;
PFNGLMULTITEXCOORD1FARBPROC multiTexCoord1fARB = nullptr;
PFNGLMULTITEXCOORD2FARBPROC multiTexCoord2fARB = nullptr;
PFNGLMULTITEXCOORD3FARBPROC multiTexCoord3fARB = nullptr;
PFNGLMULTITEXCOORD4FARBPROC multiTexCoord4fARB = nullptr;
PFNGLACTIVETEXTUREARBPROC activeTextureARB = nullptr;
PFNGLCLIENTACTIVETEXTUREARBPROC clientActiveTextureARB = nullptr;

} // namespace glext

namespace {

template <typename Proc>
void fetch(Proc& pointer, const char* name)
{
    pointer = reinterpret_cast<Proc>(platform::glProcAddress(name));
}

} // namespace

bool loadGlExtensions()
{
    using namespace glext;
    fetch(unlockArraysEXT, "glUnlockArraysEXT");
    fetch(lockArraysEXT, "glLockArraysEXT");
    fetch(multiTexCoord1fARB, "glMultiTexCoord1fARB");
    fetch(multiTexCoord2fARB, "glMultiTexCoord2fARB");
    fetch(multiTexCoord3fARB, "glMultiTexCoord3fARB");
    fetch(multiTexCoord4fARB, "glMultiTexCoord4fARB");
    fetch(activeTextureARB, "glActiveTextureARB");
    fetch(clientActiveTextureARB, "glClientActiveTextureARB");

    // Compiled vertex arrays are optional; multitexturing is not.
    if (multiTexCoord1fARB && multiTexCoord2fARB && multiTexCoord3fARB && multiTexCoord4fARB && activeTextureARB &&
        clientActiveTextureARB)
        return true;
    platform::messageBox("Your OpenGL does not support either multitexturing or lockarray.", "OpenGL Setup Error!",
                         platform::MessageIcon::Error);
    return false;
}

#pragma once
// The GL entry points beyond OpenGL 1.1 that the show uses: ARB multitexture
// and EXT compiled vertex arrays. Fetched once from the driver of the current
// context right after the window exists, valid for the rest of the run; null
// until then.

#include <GL/gl.h>
#include <GL/glext.h>

namespace glext {

extern PFNGLUNLOCKARRAYSEXTPROC unlockArraysEXT;
extern PFNGLLOCKARRAYSEXTPROC lockArraysEXT;
extern PFNGLMULTITEXCOORD1FARBPROC multiTexCoord1fARB;
extern PFNGLMULTITEXCOORD2FARBPROC multiTexCoord2fARB;
extern PFNGLMULTITEXCOORD3FARBPROC multiTexCoord3fARB;
extern PFNGLMULTITEXCOORD4FARBPROC multiTexCoord4fARB;
extern PFNGLACTIVETEXTUREARBPROC activeTextureARB;
extern PFNGLCLIENTACTIVETEXTUREARBPROC clientActiveTextureARB;

} // namespace glext

// Fetches all eight entry points (the GL context must be current). True when
// the six multitexture ones are all there; the two compiled-vertex-array ones
// are kept whatever they are and not required. Otherwise shows "Your OpenGL
// does not support either multitexturing or lockarray." and returns false.
bool loadGlExtensions();

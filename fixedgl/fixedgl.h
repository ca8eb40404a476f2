#pragma once
// The fixed-function layer: the show's GL 1.1 (+ GLU) subset drawn with OpenGL ES 2.0.
//
// The show's code reaches it through fixedgl/route/GL/gl.h and glu.h, which turn every GL call
// into a call of the layer. This header is for the platform layer only: it tells the layer when
// its GLES 2 context comes and goes, and hands out entry points fetched by name.
//
// One context at a time, on one thread. Between contextCreated() and contextDestroyed() the
// layer owns the GLES state it draws with (current program, array and element buffer bindings,
// vertex attribute arrays and constants) and remembers what it set there, so nothing else may
// change it. The texture units' bindings, blend, depth, cull, scissor, viewport, clear colour and
// pixel-store state are the show's, passed on as the show sets them: code that uses GLES
// directly in between (the platform's present) must leave those as it found them.

namespace fixedgl {

using Proc = void (*)();

// A GLES 2 context has just been made current: the layer starts GL 1.1's initial state for it
// (compiles its programs, makes its buffers). False (with a line on stderr) if that fails.
bool contextCreated();

// The current context is about to be deleted: its programs, buffers, textures' records and lists go.
void contextDestroyed();

// The layer's entry point for a GL name it implements (GL 1.1 names and the ARB multitexture / EXT
// compiled-array names the show fetches by name), nullptr for any other name.
Proc procAddress(const char* name);

} // namespace fixedgl

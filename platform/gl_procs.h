#pragma once
// GL entry points that are not part of OpenGL 1.1, fetched by name from the
// driver of the current context.

namespace platform {

using GlProc = void (*)();
using GlProcLookup = GlProc (*)(const char* name);

// nullptr when the driver does not have the entry point.
GlProc glProcAddress(const char* name);

// Replaces the driver's lookup (tests use a table of their own); nullptr puts it back.
void useGlProcLookup(GlProcLookup lookup);

// Points `pointer` at the entry point `name` found by `lookup` (nullptr when
// it has none).
template <typename Proc>
void fetchGlProc(Proc& pointer, const char* name, GlProcLookup lookup = glProcAddress)
{
    pointer = reinterpret_cast<Proc>(lookup(name));
}

} // namespace platform

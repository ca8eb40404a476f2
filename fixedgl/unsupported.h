#pragma once
// Calls and enum values outside the show's subset: a debug build stops on the first one, naming
// it, so a new use is found at once; a release build ignores the call, as the show never makes it.

#include <GLES2/gl2.h>

namespace fixedgl {

void unsupported(const char* call, GLenum value);
void unsupported(const char* call, const char* what);

} // namespace fixedgl

#pragma once
// The GL and GLU functions the show's code calls, as list_gl_calls.cmake
// finds them, each with the name it has after the GL headers: through the
// layer's route headers a routed call reads "fixedgl_<name>", one outside the
// layer's subset "fixedgl_unsupported_<name>", one the route forgot "<name>".

#include <cstddef>

// Expands the macro first, then makes a string of what it became.
#define GLCOMPARE_AS_COMPILED(name) GLCOMPARE_STRING(name)
#define GLCOMPARE_STRING(text) #text

namespace glcompare {

struct ShowGlCall {
    const char* name;
    const char* compiledAs;
};

extern const ShowGlCall kShowGlCalls[];
extern const size_t kShowGlCallCount;

} // namespace glcompare

# Writes a C++ table of every GL and GLU function the show's code calls, each
# with its name as the compiler sees it after <GL/gl.h> and <GL/glu.h>.
# Compiled with the layer's route headers first, a routed name reads
# "fixedgl_<name>"; see route_check_test.cpp.
#
#   cmake -DOUTPUT=file.cpp -DSOURCES="a.cpp;b.h;..." -P list_gl_calls.cmake
#
# A call is a name that starts with gl or glu and a capital letter, followed
# by an opening parenthesis, and not reached through a scope, member or
# longer name (glext::activeTextureARB goes through the fetched entry points).
set(names)
foreach(source IN LISTS SOURCES)
  file(READ ${source} text)
  string(REGEX MATCHALL "[^A-Za-z0-9_:.>]glu?[A-Z][A-Za-z0-9_]*[ \t]*\\(" calls "\n${text}")
  foreach(call IN LISTS calls)
    string(REGEX MATCH "glu?[A-Z][A-Za-z0-9_]*" name "${call}")
    list(APPEND names ${name})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)

set(rows "")
foreach(name IN LISTS names)
  string(APPEND rows "    {\"${name}\", GLCOMPARE_AS_COMPILED(${name})},\n")
endforeach()
list(LENGTH names count)
set(content "// Made by tests/fixedgl/list_gl_calls.cmake from the show's sources.
#include <GL/gl.h>
#include <GL/glu.h>

#include \"tests/fixedgl/route_names.h\"

namespace glcompare {
const ShowGlCall kShowGlCalls[] = {
${rows}};
const size_t kShowGlCallCount = ${count};
} // namespace glcompare
")
# Rewritten only when it changes, so an unrelated edit rebuilds nothing.
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT "${old}" STREQUAL "${content}")
  file(WRITE ${OUTPUT} "${content}")
endif()

// inspect: looks inside the show's data the way the show itself reads it.

#include "tools/common/tool_verbs.h"

int inspectTexture(int argc, char** argv); // inspect_texture.cpp
int inspectMesh(int argc, char** argv);    // inspect_mesh.cpp
int inspectZxx(int argc, char** argv);     // inspect_zxx.cpp

namespace {

const ToolVerb kVerbs[] = {
    {"texture", "ARCHIVE MEMBER", "WxH RGB|RGBA SHA256 of the texels the show uploads, or \"no image\"", inspectTexture,
     false, 2, 2},
    {"mesh", "ARCHIVE MEMBER NAME...",
     "per 3DS object NAME: 'NAME vertices V faces F sx SX sy SY sz SZ su SU sv SV si SI' (sums), or 'NAME no mesh'",
     inspectMesh, false, 3},
    {"zxx", "FILE.xm", "every Z command as the song plays: time_ms order pattern row channel param, then the count",
     inspectZxx, false, 1, 1},
};

} // namespace

int main(int argc, char** argv)
{
    return runToolVerb("inspect", kVerbs, argc, argv);
}

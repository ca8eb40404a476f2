// inspect: looks inside the show's data the way the show itself reads it.

#include <cstdio>
#include <cstring>
#include <iterator>

#include "tools/inspect/inspect_verbs.h"

int inspectTexture(int argc, char** argv);
int inspectMesh(int argc, char** argv); // inspect_mesh.cpp
int inspectZxx(int argc, char** argv);

namespace {

const InspectVerb kVerbs[] = {
    {"", "", "", nullptr}, // placeholder so the table is never empty; verbs follow
    {"texture", "ARCHIVE MEMBER", "WxH RGB|RGBA SHA256 of the texels the show uploads, or \"no image\"", inspectTexture},
    {"mesh", "ARCHIVE MEMBER NAME...",
     "per 3DS object NAME: 'NAME vertices V faces F sx SX sy SY sz SZ su SU sv SV si SI' (sums), or 'NAME no mesh'",
     inspectMesh},
    {"zxx", "FILE.xm", "every Z command as the song plays: time_ms order pattern row channel param, then the count",
     inspectZxx},
};

void printHelp(FILE* out)
{
    std::fprintf(out, "usage: inspect VERB ARGS...\n\nverbs:\n");
    for (const InspectVerb& verb : kVerbs)
        if (verb.run)
            std::fprintf(out, "  inspect %s %s\n      %s\n", verb.name, verb.usage, verb.about);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        printHelp(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    for (const InspectVerb& verb : kVerbs) {
        if (verb.run && !std::strcmp(argv[1], verb.name)) {
            if (argc > 2 && (!std::strcmp(argv[2], "--help") || !std::strcmp(argv[2], "-h"))) {
                std::printf("usage: inspect %s %s\n%s\n", verb.name, verb.usage, verb.about);
                return 0;
            }
            return verb.run(argc - 2, argv + 2);
        }
    }
    std::fprintf(stderr, "inspect: unknown verb '%s'\n", argv[1]);
    printHelp(stderr);
    return 2;
}

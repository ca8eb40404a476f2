// megadata: makes and checks the show's data archive.

#include <cstdio>
#include <cstring>

#include "tools/megadata/megadata_verbs.h"

namespace {

const MegadataVerb kVerbs[] = {
    {"pack", "-o ARCHIVE [--solid] [--store] [-p PASSWORD] [-m 0..5] [-v] ROOT...",
     "packs every file under each ROOT into a new archive, named by its path relative to ROOT", runPack},
    {"list", "ARCHIVE", "one line per member: sizes, method, version needed, flags, name", runList},
    {"test", "ARCHIVE [-p PASSWORD]", "extracts every member as the show does: OK or FAIL for each", runTest},
    {"extract", "ARCHIVE MEMBER [-o FILE] [-p PASSWORD]", "writes one member's bytes to a file", runExtract},
};

void printHelp(FILE* out)
{
    std::fprintf(out, "usage: megadata VERB ARGS...\n\nverbs:\n");
    for (const MegadataVerb& verb : kVerbs)
        std::fprintf(out, "  megadata %s %s\n      %s\n", verb.name, verb.usage, verb.about);
    std::fprintf(out, "\n`megadata VERB --help` tells more about one verb.\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        printHelp(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    for (const MegadataVerb& verb : kVerbs)
        if (!std::strcmp(argv[1], verb.name))
            return verb.run(argc - 2, argv + 2);
    std::fprintf(stderr, "megadata: unknown verb '%s'\n", argv[1]);
    printHelp(stderr);
    return 2;
}

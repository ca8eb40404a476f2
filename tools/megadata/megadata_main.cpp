// megadata: makes and checks the show's data archive.

#include "tools/common/tool_verbs.h"

int runPack(int argc, char** argv);    // pack_verb.cpp
int runList(int argc, char** argv);    // archive_verbs.cpp
int runTest(int argc, char** argv);    // archive_verbs.cpp
int runExtract(int argc, char** argv); // archive_verbs.cpp

namespace {

const ToolVerb kVerbs[] = {
    {"pack", "-o ARCHIVE [--solid] [--store] [-p PASSWORD] [-m 0..5] [-v] ROOT...",
     "packs every file under each ROOT into a new archive, named by its path relative to ROOT", runPack, true},
    {"list", "ARCHIVE", "one line per member: sizes, method, version needed, flags, name", runList, true},
    {"test", "ARCHIVE [-p PASSWORD]", "extracts every member as the show does: OK or FAIL for each", runTest, true},
    {"extract", "ARCHIVE MEMBER [-o FILE] [-p PASSWORD]", "writes one member's bytes to a file", runExtract, true},
};

} // namespace

int main(int argc, char** argv)
{
    return runToolVerb("megadata", kVerbs, argc, argv);
}

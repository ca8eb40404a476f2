// megadata: makes and checks the show's data archive.

#include <csignal>
#include <cstdio>
#include <cstring>

#include "tools/common/tool_verbs.h"

int runPack(int argc, char** argv);    // pack_verb.cpp
int runList(int argc, char** argv);    // archive_verbs.cpp
int runTest(int argc, char** argv);    // archive_verbs.cpp
int runExtract(int argc, char** argv); // archive_verbs.cpp

namespace {

const ToolVerb kVerbs[] = {
    {"pack", "-o ARCHIVE [--solid] [--store] [--follow-links] [-p[PASSWORD]] [-m 0..5] [-v] [-q] ROOT...",
     "packs every file under each ROOT into a new archive, named by its path relative to ROOT", runPack, true},
    {"list", "ARCHIVE", "one line per member: sizes, method, version needed, flags, name", runList, true},
    {"test", "ARCHIVE [-p[PASSWORD]] [-q]", "unpacks every member as the show does: OK or FAIL and why for each",
     runTest, true},
    {"extract", "ARCHIVE [MEMBER...] [-o DIR] [-f] [-p[PASSWORD]] [-q]",
     "writes the members named, or all, into DIR with their folders", runExtract, true},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && !std::strcmp(argv[1], "--version")) {
        std::printf("megadata %s\n", MEGADATA_VERSION);
        return 0;
    }
    // A file size limit then fails the write (EFBIG) and is reported, instead
    // of ending the process in the middle of a file.
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    return runToolVerb("megadata", kVerbs, argc, argv);
}

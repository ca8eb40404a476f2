/*
 * Dispatches a command line to the verb named by argv[1]. It handles --help at the tool and verb
 * level, checks the argument count against the verb's limits, and then calls run with the
 * arguments after the verb name. Usage errors go to stderr with status 2.
 */
#include "tools/common/tool_verbs.h"

#include <cstdio>
#include <cstring>

namespace {

bool isHelp(const char* arg) { return !std::strcmp(arg, "--help") || !std::strcmp(arg, "-h"); }

void printVerbs(FILE* out, const char* tool, std::span<const ToolVerb> verbs)
{
    std::fprintf(out, "usage: %s VERB ARGS...\n\nverbs:\n", tool);
    for (const ToolVerb& verb : verbs)
        std::fprintf(out, "  %s %s %s\n      %s\n", tool, verb.name, verb.usage, verb.about);
    std::fprintf(out, "\n`%s VERB --help` tells more about one verb.\n", tool);
}

} // namespace

int runToolVerb(const char* tool, std::span<const ToolVerb> verbs, int argc, char** argv)
{
    if (argc < 2 || isHelp(argv[1])) {
        // A bare tool name prints the list to stderr with status 2, while --help prints it to
        // stdout with status 0.
        printVerbs(argc < 2 ? stderr : stdout, tool, verbs);
        return argc < 2 ? 2 : 0;
    }
    for (const ToolVerb& verb : verbs) {
        // The first verb whose name matches is run.
        if (std::strcmp(argv[1], verb.name))
            continue;
        // An ownHelp verb receives --help as an ordinary argument.
        if (!verb.ownHelp && argc > 2 && isHelp(argv[2])) {
            std::printf("usage: %s %s %s\n%s\n", tool, verb.name, verb.usage, verb.about);
            return 0;
        }
        // For example, "inspect mesh A M N" gives 3, which meets mesh's minimum of 3.
        const int given = argc - 2;
        if (given < verb.minArgs || (verb.maxArgs >= 0 && given > verb.maxArgs)) {
            std::fprintf(stderr, "usage: %s %s %s\n", tool, verb.name, verb.usage);
            return 2;
        }
        return verb.run(given, argv + 2);
    }
    std::fprintf(stderr, "%s: unknown verb '%s'\n", tool, argv[1]);
    printVerbs(stderr, tool, verbs);
    return 2;
}

int usageError(const char* tool, const char* what, const char* usageText)
{
    std::fprintf(stderr, "%s: %s\n%s", tool, what, usageText);
    return 2;
}

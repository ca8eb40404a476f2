#pragma once
// Command-line tools made of verbs (`megadata pack ...`, `inspect mesh ...`):
// each verb lives in a file of its own and gets the arguments after its name.

#include <span>

struct ToolVerb {
    const char* name;
    const char* usage; // one line: the arguments after the verb
    const char* about; // one line: what it does or prints
    int (*run)(int argc, char** argv);
    // True when the verb answers `--help` itself; otherwise `TOOL VERB --help`
    // prints the usage and about lines.
    bool ownHelp = false;
    // How many arguments the verb takes (maxArgs -1: no limit). Outside that,
    // "usage: TOOL VERB USAGE" goes to stderr with status 2 and run is not called.
    int minArgs = 0;
    int maxArgs = -1;
};

// Runs the verb that argv[1] names and returns its exit status. `TOOL --help`
// lists the verbs (status 0); no verb or an unknown one lists them on stderr
// (status 2).
int runToolVerb(const char* tool, std::span<const ToolVerb> verbs, int argc, char** argv);

// A command line the tool cannot take: "TOOL: WHAT" and then the usage text
// (whole lines) on stderr. Returns 2, the exit status of every such error.
int usageError(const char* tool, const char* what, const char* usageText);

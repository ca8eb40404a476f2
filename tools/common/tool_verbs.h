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
};

// Runs the verb that argv[1] names and returns its exit status. `TOOL --help`
// lists the verbs (status 0); no verb or an unknown one lists them on stderr
// (status 2).
int runToolVerb(const char* tool, std::span<const ToolVerb> verbs, int argc, char** argv);

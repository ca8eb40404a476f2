#pragma once
// The verbs of `megadata`. Each verb lives in a file of its own and gets the
// arguments after its name; it returns the process's exit status.

struct MegadataVerb {
    const char* name;
    const char* usage; // one line: the arguments after the verb
    const char* about; // one line: what it does
    int (*run)(int argc, char** argv);
};

int runPack(int argc, char** argv);
int runList(int argc, char** argv);
int runTest(int argc, char** argv);
int runExtract(int argc, char** argv);

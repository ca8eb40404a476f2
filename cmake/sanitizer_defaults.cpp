// Linked into every program of the sanitizer build, so each process a test
// starts (the show, the tools, the test binaries) gets the same rules.
//
// D-Bus, which SDL starts under its audio and video on a desktop session,
// keeps a buffer for the life of the process unless it is told to shut down,
// and SDL leaves it running on purpose (other libraries may share the
// connection). That block is the system library's, not ours: the leak check
// passes over it and over nothing else.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

// Quiet about the rule above: tools' stderr stays what a person would see.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}

// Linked into GL test binaries of the sanitizer build. The GL driver (Mesa,
// loaded and unloaded at run time) and the X and D-Bus libraries under it keep
// allocations to the end; the leak checker cannot tell theirs from ours there,
// so it watches the tests without GL.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

#pragma once
// The archive reader's diagnostic log. Nothing the reader does is shown to the
// viewer; every failure and oddity is written here instead.
//
// The file is "debug_unrar.txt" in the platform's place for logs
// (platform::defaultLogPath: C:\ on Windows, the temporary folder elsewhere). It is
// created (truncated) on the first extraction of a run and appended to after
// that; when it cannot be created, logging stays off for the run. It is
// opened without following symbolic links and readable by its owner only.
//
// Entry format, with the milliseconds since the log was created and the
// source line and file name (without folders) of the statement that logs:
//   " %8u ms (line %u in %s):\n              - %s\n"

#include <cstdint>
#include <cstdio>
#include <string>

// The format checking of the printf the log writes with: mingw's C99 stdio on
// Windows, the C library's elsewhere.
#ifdef __MINGW_PRINTF_FORMAT
#define DEBUG_LOG_PRINTF_FORMAT __MINGW_PRINTF_FORMAT
#else
#define DEBUG_LOG_PRINTF_FORMAT printf
#endif

// Where the next log is created. nullptr goes back to the default place.
// Also re-arms the first-call step, so the next extraction creates the file
// anew there (tests pass their own path through this).
void setDebugLogPath(const char* path);

// The file the log goes to, or would go to on the next first call.
std::string debugLogFile();

// Runs on the first extraction of a run (or after setDebugLogPath): starts the
// log clock, creates the file and writes the header. Returns whether logging is on.
bool openDebugLog(const char* path);

// Does the first-call step when it is due (used by extractArchiveMember).
void openDebugLogOnFirstCall();

// Appends one entry; nothing happens while logging is off.
void debugLog(const char* message, const char* sourceFile, unsigned line);

// printf-style entry.
void debugLogf(const char* sourceFile, unsigned line, const char* format, ...)
    __attribute__((format(DEBUG_LOG_PRINTF_FORMAT, 3, 4)));

// The file name part of a source path: "archive/unpacker.cpp" -> "unpacker.cpp".
constexpr const char* sourceFileName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

#define ARCHIVE_LOG(message) debugLog((message), sourceFileName(__FILE__), __LINE__)
#define ARCHIVE_LOGF(...) debugLogf(sourceFileName(__FILE__), __LINE__, __VA_ARGS__)

/*
 * Keeps the log's state in file-scope variables. setDebugLogPath re-arms the first-call step, and
 * openDebugLogOnFirstCall runs it once. openDebugLog truncates the file and writes the header, and
 * it turns logging on only if the file could be created. Each entry reopens the file for appending
 * and closes it again, so nothing stays open between calls.
 */
#include "archive/debug_log.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/files.h"

namespace {

bool firstCall = true;
bool loggingOn = false;
std::string logPath;     // empty: the default place
std::string openedPath;  // the file entries go to
std::chrono::steady_clock::time_point logStart;

std::string defaultLogPath()
{
    return platform::defaultLogPath("debug_unrar.txt");
}

// Unsigned 32-bit milliseconds since the log clock started; wraps like a tick count.
uint32_t logMilliseconds()
{
    auto elapsed = std::chrono::steady_clock::now() - logStart;
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

} // namespace

void setDebugLogPath(const char* path)
{
    logPath = path ? path : "";
    firstCall = true;
    loggingOn = false;
}

std::string debugLogFile()
{
    // Before the first call this reports where the file would be made; afterwards it reports the
    // path that was tried, even if opening failed.
    if (!firstCall)
        return openedPath;
    return logPath.empty() ? defaultLogPath() : logPath;
}

bool openDebugLog(const char* path)
{
    logStart = std::chrono::steady_clock::now();
    openedPath = path ? path : "";
    loggingOn = false;
    std::FILE* file = platform::openPrivateFile(openedPath.c_str(), false);
    if (!file)
        return false;
    loggingOn = true;
    std::fputs("Debug log of Kelvan's Brindlevox\n~^~~~~~~~~~~~~~~~~~~~~~~~~~~~~^~\n", file);
    std::fprintf(file, "(executable compiled on %s at %s)\n\n", __DATE__, __TIME__);
    std::fclose(file);
    return true;
}

void openDebugLogOnFirstCall()
{
    if (!firstCall)
        return;
    // firstCall is cleared before opening, so a failed open is not retried until setDebugLogPath
    // re-arms it.
    firstCall = false;
    openDebugLog(logPath.empty() ? defaultLogPath().c_str() : logPath.c_str());
}

void debugLog(const char* message, const char* sourceFile, unsigned line)
{
    if (!loggingOn)
        return;
    std::FILE* file = platform::openPrivateFile(openedPath.c_str(), true);
    if (!file)
        return;
    std::fprintf(file, " %8u ms (line %u in %s):\n              - %s\n", logMilliseconds(), line, sourceFile,
                 message);
    std::fclose(file);
}

void debugLogf(const char* sourceFile, unsigned line, const char* format, ...)
{
    if (!loggingOn)
        return;
    // vsnprintf cuts longer messages to 1199 characters plus the terminator.
    char message[1200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    debugLog(message, sourceFile, line);
}

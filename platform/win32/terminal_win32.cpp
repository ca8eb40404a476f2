/*
 * Reads one line from the console without echoing it: opens the console's input and output
 * directly, turns echo off for the read, writes the prompt, gathers bytes up to the first CR or
 * LF, then restores the mode and closes both handles.
 */
#include <windows.h>

#include "platform/terminal.h"

namespace platform {

TerminalRead readHiddenLine(const char* prompt, std::string& line, std::string& systemError)
{
    // The console itself, even when standard input and output are redirected.
    HANDLE in = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return TerminalRead::NoTerminal;
    HANDLE out = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    DWORD savedMode = 0;
    const bool isConsole = GetConsoleMode(in, &savedMode);
    if (isConsole)
        SetConsoleMode(in, (savedMode & ~ENABLE_ECHO_INPUT) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
    DWORD written = 0;
    if (out != INVALID_HANDLE_VALUE)
        WriteFile(out, prompt, static_cast<DWORD>(lstrlenA(prompt)), &written, nullptr);
    line.clear();
    bool ended = false;
    char c;
    DWORD got = 0;
    BOOL ok;
    // One byte at a time, so nothing past the line end is consumed; a read of zero bytes ends the
    // loop just as a failed read does.
    while ((ok = ReadFile(in, &c, 1, &got, nullptr)) && got == 1) {
        if (c == '\n' || c == '\r') {
            ended = true;
            break;
        }
        line += c;
    }
    // Taken before the CloseHandle calls below, which may change the last error.
    const DWORD readError = ok ? 0 : GetLastError();
    if (isConsole) {
        SetConsoleMode(in, savedMode);
        // The typed Enter was not echoed: end the prompt's line.
        if (out != INVALID_HANDLE_VALUE)
            WriteFile(out, "\r\n", 2, &written, nullptr);
    }
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    CloseHandle(in);
    // Text cut off by the end of input still counts as a line.
    if (ended || !line.empty())
        return TerminalRead::Line;
    if (!ok) {
        systemError = "error " + std::to_string(readError);
        return TerminalRead::Failed;
    }
    return TerminalRead::Nothing;
}

} // namespace platform

#pragma once
// Reading from the terminal the program was started on, past any redirection
// of its standard input. No SDL here (library target platform_files).

#include <string>

namespace platform {

enum class TerminalRead {
    Line,       // a line was read (to Enter, or to the end of input after some characters)
    NoTerminal, // the program has no terminal
    Nothing,    // the input ended before any character
    Failed,     // reading failed; the system's reason is given
};

// Writes prompt to the terminal and reads one line from it without echoing
// what is typed (a password); the line comes without its end.
TerminalRead readHiddenLine(const char* prompt, std::string& line, std::string& systemError);

} // namespace platform

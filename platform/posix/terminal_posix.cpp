/*
 * Reads one line from the controlling terminal with echo off, writing the prompt to the terminal
 * rather than to standard output. ECHONL still echoes the final newline. The saved settings are
 * put back before returning.
 */
#include "platform/terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

TerminalRead readHiddenLine(const char* prompt, std::string& line, std::string& systemError)
{
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return TerminalRead::NoTerminal;
    termios saved{};
    const bool isTerminal = ::tcgetattr(tty, &saved) == 0;
    if (isTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    (void)!::write(tty, prompt, std::strlen(prompt));
    line.clear();
    bool ended = false;
    char c;
    ssize_t n;
    while ((n = ::read(tty, &c, 1)) == 1) {
        if (c == '\n' || c == '\r') {
            ended = true;
            break;
        }
        line += c;
    }
    const int readErrno = errno;
    if (isTerminal)
        ::tcsetattr(tty, TCSAFLUSH, &saved);
    ::close(tty);
    // A partial line at end of input still counts as a line. Failed means a read error with
    // nothing read; end of input with nothing read is Nothing.
    if (ended || !line.empty())
        return TerminalRead::Line;
    if (n < 0) {
        systemError = std::strerror(readErrno);
        return TerminalRead::Failed;
    }
    return TerminalRead::Nothing;
}

} // namespace platform

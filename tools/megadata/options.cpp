#include "tools/megadata/options.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

const OptionSpec* findShort(std::span<const OptionSpec> specs, char name)
{
    for (const OptionSpec& s : specs)
        if (s.shortName && s.shortName == name)
            return &s;
    return nullptr;
}

const OptionSpec* findLong(std::span<const OptionSpec> specs, const std::string& name)
{
    for (const OptionSpec& s : specs)
        if (s.longName && name == s.longName)
            return &s;
    return nullptr;
}

std::string spelled(const OptionSpec& s)
{
    return s.shortName ? std::string("-") + s.shortName : std::string("--") + s.longName;
}

} // namespace

bool askPassword(const char* prompt, std::string& password, std::string& error)
{
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
        error = "no terminal to ask the password on: give it as -pPASSWORD";
        return false;
    }
    termios saved{};
    const bool isTerminal = ::tcgetattr(tty, &saved) == 0;
    if (isTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    (void)!::write(tty, prompt, std::strlen(prompt));
    password.clear();
    bool ended = false;
    char c;
    ssize_t n;
    while ((n = ::read(tty, &c, 1)) == 1) {
        if (c == '\n' || c == '\r') {
            ended = true;
            break;
        }
        password += c;
    }
    const int readErrno = errno;
    if (isTerminal)
        ::tcsetattr(tty, TCSAFLUSH, &saved);
    ::close(tty);
    if (!ended && password.empty()) {
        error = n < 0 ? std::string("cannot read the password: ") + std::strerror(readErrno)
                      : "no password given on the terminal";
        return false;
    }
    return true;
}

bool parseOptions(std::span<const OptionSpec> specs, int argc, char** argv, ParsedOptions& parsed, std::string& error,
                  bool confirmPassword)
{
    parsed = ParsedOptions();
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            parsed.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionSpec* spec = nullptr;
        bool attached = false; // the value is in this argument
        std::string value;
        if (arg[1] == '-') {
            const size_t equals = arg.find('=');
            spec = findLong(specs, arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2));
            if (spec && equals != std::string::npos) {
                if (spec->kind == OptionSpec::Flag) {
                    error = "--" + std::string(spec->longName) + " takes no value";
                    return false;
                }
                attached = true;
                value = arg.substr(equals + 1);
            }
        } else {
            spec = findShort(specs, arg[1]);
            if (spec && arg.size() > 2) {
                if (spec->kind == OptionSpec::Flag)
                    spec = nullptr; // "-qf" and the like are not taken
                attached = true;
                value = arg.substr(2);
            }
        }
        if (!spec) {
            error = "unknown option " + arg;
            return false;
        }
        if (spec->kind != OptionSpec::Flag && !attached) {
            const bool nextIsValue = i + 1 < argc && (argv[i + 1][0] != '-' || !argv[i + 1][1] ||
                                                      spec->kind == OptionSpec::Value);
            if (nextIsValue) {
                value = argv[++i];
            } else if (spec->kind == OptionSpec::Value) {
                error = spelled(*spec) + " needs a value";
                return false;
            } else {
                if (!askPassword("Password: ", value, error))
                    return false;
                std::string again;
                if (confirmPassword && !value.empty()) {
                    if (!askPassword("Password again: ", again, error))
                        return false;
                    if (again != value) {
                        error = "the two passwords differ";
                        return false;
                    }
                }
            }
        }
        if (spec->kind == OptionSpec::Password && value.empty()) {
            error = "an empty password: give one, or leave " + spelled(*spec) + " out";
            return false;
        }
        parsed.values[spec->longName] = value;
    }
    return true;
}

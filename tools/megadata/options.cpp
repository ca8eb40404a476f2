/*
 * Turns a verb's arguments into positional arguments and a map of option values keyed by long
 * name, following a table of OptionRule. parseOptions walks argv once and looks each option up
 * with findShort or findLong. It takes the value from the same argument, from the next one, or
 * from the terminal through askPassword. It stops at the first error with a one-line message, and
 * a repeated option replaces the earlier value.
 */
#include "tools/megadata/options.h"

#include "platform/terminal.h"

namespace {

const OptionRule* findShort(std::span<const OptionRule> rules, char name)
{
    // Long-only rules hold 0 here and are skipped, so "solid" is never found as a short option.
    for (const OptionRule& s : rules)
        if (s.shortName && s.shortName == name)
            return &s;
    return nullptr;
}

const OptionRule* findLong(std::span<const OptionRule> rules, const std::string& name)
{
    for (const OptionRule& s : rules)
        if (s.longName && name == s.longName)
            return &s;
    return nullptr;
}

std::string spelled(const OptionRule& s)
{
    // For example, "-o" for output, or "--solid" when there is no short name.
    return s.shortName ? std::string("-") + s.shortName : std::string("--") + s.longName;
}

} // namespace

bool askPassword(const char* prompt, std::string& password, std::string& error)
{
    std::string reason;
    switch (platform::readHiddenLine(prompt, password, reason)) {
    case platform::TerminalRead::Line:
        return true;
    case platform::TerminalRead::NoTerminal:
        error = "no terminal to ask the password on: give it as -pPASSWORD";
        return false;
    case platform::TerminalRead::Nothing:
        error = "no password given on the terminal";
        return false;
    case platform::TerminalRead::Failed:
        error = "cannot read the password: " + reason;
        return false;
    }
    // Reached only for a value outside the four cases, which counts as failure.
    return false;
}

bool parseOptions(std::span<const OptionRule> rules, int argc, char** argv, ParsedOptions& parsed, std::string& error,
                  bool confirmPassword)
{
    parsed = ParsedOptions();
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        // "-" on its own is positional, as is everything after "--".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            parsed.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionRule* rule = nullptr;
        bool attached = false; // the value is in this argument
        std::string value;
        if (arg[1] == '-') {
            const size_t equals = arg.find('=');
            // "--output=DIR" has equals at 8, so the name is the 6 characters "output" and the
            // value is "DIR".
            rule = findLong(rules, arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2));
            if (rule && equals != std::string::npos) {
                if (rule->kind == OptionRule::Flag) {
                    error = "--" + std::string(rule->longName) + " takes no value";
                    return false;
                }
                attached = true;
                value = arg.substr(equals + 1);
            }
        } else {
            rule = findShort(rules, arg[1]);
            // Only Value and Password rules take an attached value: "-m5" gives "5", while "-qf"
            // becomes an unknown option.
            if (rule && arg.size() > 2) {
                if (rule->kind == OptionRule::Flag)
                    rule = nullptr; // "-qf" and the like are not taken
                attached = true;
                value = arg.substr(2);
            }
        }
        if (!rule) {
            error = "unknown option " + arg;
            return false;
        }
        if (rule->kind != OptionRule::Flag && !attached) {
            // A Value rule takes the next argument whatever it is, so "-o -x" gives "-x". A
            // Password rule takes it only if it is not option-like ("-" alone counts as a value);
            // otherwise it asks on the terminal.
            const bool nextIsValue = i + 1 < argc && (argv[i + 1][0] != '-' || !argv[i + 1][1] ||
                                                      rule->kind == OptionRule::Value);
            if (nextIsValue) {
                value = argv[++i];
            } else if (rule->kind == OptionRule::Value) {
                error = spelled(*rule) + " needs a value";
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
        // This also refuses "--password=" given on the command line.
        if (rule->kind == OptionRule::Password && value.empty()) {
            error = "an empty password: give one, or leave " + spelled(*rule) + " out";
            return false;
        }
        // A flag stores "", which has() still counts as given.
        parsed.values[rule->longName] = value;
    }
    return true;
}

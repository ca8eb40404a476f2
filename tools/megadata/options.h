#pragma once
// The verbs' command lines: short options spaced or attached ("-o DIR",
// "-oDIR", "-m5"), long ones spaced or with '=' ("--output DIR",
// "--output=DIR"), "--" before arguments that start with '-', and "-" as an
// argument of its own. The password prompt for "-p" given without a value.

#include <map>
#include <span>
#include <string>
#include <vector>

struct OptionRule {
    char shortName;       // 'o'; 0 for none
    const char* longName; // "output"; the key the value is kept under
    enum Kind {
        Flag,             // takes no value
        Value,            // takes one
        Password,         // "-p" with no value (last, or before another option) asks on the terminal
    } kind;
};

struct ParsedOptions {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values; // by long name; a flag given maps to ""
    bool has(const std::string& name) const { return values.count(name) != 0; }
    std::string get(const std::string& name, const std::string& fallback = {}) const
    {
        auto it = values.find(name);
        return it == values.end() ? fallback : it->second;
    }
};

// False with error set (one line) on an unknown option or a missing value.
// A Password option given without a value is asked for on the terminal
// (twice when confirm is set); an empty password is refused.
bool parseOptions(std::span<const OptionRule> rules, int argc, char** argv, ParsedOptions& parsed, std::string& error,
                  bool confirmPassword = false);

// Reads one line from the controlling terminal with echo off, after prompt.
// False with error when there is no terminal or reading fails.
bool askPassword(const char* prompt, std::string& password, std::string& error);

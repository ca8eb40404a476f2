#pragma once
// Small fixtures that several subsystems' tests share.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

using Bytes = std::vector<uint8_t>;

// A plain (not solid) archive whose members are stored, in the given order:
// marker, main header, then each member's header and bytes, with correct
// header and file CRCs.
Bytes buildStoredArchive(const std::vector<std::pair<std::string, Bytes>>& members);

struct CommandResult {
    int status = -1; // exit status; -1 when the command did not exit normally
    std::string out; // everything it wrote to standard output
};

// Runs a shell command line and collects its standard output.
CommandResult runCommand(const std::string& command);

} // namespace test_support

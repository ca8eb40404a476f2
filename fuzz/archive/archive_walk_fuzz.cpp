// Archive bytes from the fuzzer, walked the way list, test and extract walk
// them (every member unpacked, with and without a password), and every
// member's name taken through the tools' name rules.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/archive_walk.h"
#include "archive/member_names.h"
#include "fuzz/archive/fuzz_archive_file.h"

namespace {

void checkName(const std::string& name)
{
    for (char c : printableName(name))
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            std::abort(); // a control byte would reach the terminal
    if (showNameKey(name).find('\0') != std::string::npos)
        std::abort();
    std::vector<std::string> parts;
    std::string reason;
    if (!memberPathParts(name, parts, reason)) {
        if (reason.empty() || reason.find('\n') != std::string::npos)
            std::abort();
        return;
    }
    // What extract writes stays inside its folder: plain parts only.
    if (parts.empty() || (parts[0].size() >= 2 && parts[0][1] == ':'))
        std::abort();
    for (const std::string& part : parts)
        if (part.empty() || part == "." || part == ".." || part.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = fuzzArchivePath("archive_walk_fuzz");
    if (!writeFuzzArchive(path, data, size))
        return 0;

    for (const char* password : {"", "pw"}) {
        WalkOptions options;
        options.password = password;
        options.wanted = [](const ArchiveEntry&) { return true; };
        WalkResult result;
        walkArchive(path.c_str(), options, [](const WalkedBlock& block) {
            checkName(block.entry.name);
            if (block.ok) {
                // Touch every byte: the member's bytes are exactly its size.
                volatile uint8_t sum = 0;
                for (uint32_t i = 0; i < block.size; ++i)
                    sum = uint8_t(sum + block.data[i]);
                if (block.size != block.entry.unpackedSize)
                    std::abort();
            }
            return true;
        }, result);
        if (result.problem.find('\n') != std::string::npos || result.comment.size() > size)
            std::abort();
    }
    std::remove(path.c_str());
    return 0;
}

// megadata list, test and extract: read an archive the way the show reads it.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archive_listing.h"
#include "archive/archive_reader.h"
#include "archive/debug_log.h"
#include "archive/format.h"

namespace {

const char kListHelp[] =
    "usage: megadata list ARCHIVE\n"
    "\n"
    "One line per member, in archive order: packed and unpacked size in bytes, the\n"
    "method (0x30 stored, anything else compressed), the version needed to extract\n"
    "(the reader takes 13 to 20), the flags (0x0004 enciphered, 0x0010 continues\n"
    "the member before it in a solid archive) and the name as stored. Sub-blocks,\n"
    "which the reader refuses, show as such. A summary line ends the list.\n";

const char kTestHelp[] =
    "usage: megadata test ARCHIVE [-p PASSWORD]\n"
    "\n"
    "Extracts every member by its name, exactly as the show does, checking each\n"
    "one's CRC-32, and prints \"OK   name\" or \"FAIL name\" for each, then\n"
    "\"N passed, M failed\". Exit status 1 if any failed (or the archive cannot be\n"
    "read), else 0. The reason for each failure is in the reader's debug log,\n"
    "whose path is printed when something failed.\n"
    "\n"
    "  -p PASSWORD    the password for enciphered members\n";

const char kExtractHelp[] =
    "usage: megadata extract ARCHIVE MEMBER [-o FILE] [-p PASSWORD]\n"
    "\n"
    "Extracts one member, found the way the show finds it (ASCII case and the\n"
    "difference between '/' and '\\' do not count), and writes its bytes to FILE:\n"
    "by default the last part of the member's name in the current folder; \"-o -\"\n"
    "writes to standard output. Exit status 1 when it cannot be extracted.\n"
    "\n"
    "  -o FILE        where the bytes go\n"
    "  -p PASSWORD    the password for an enciphered member\n";

bool wantsHelp(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h"))
            return true;
    return false;
}

int usageError(const char* verb, const char* message)
{
    std::fprintf(stderr, "megadata %s: %s\n(megadata %s --help tells how to use it)\n", verb, message, verb);
    return 2;
}

// Splits arguments into positional ones and the values of -o / -p.
bool parseArguments(const char* verb, int argc, char** argv, std::vector<const char*>& positional,
                    const char** output, const char** password)
{
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        if ((!std::strcmp(arg, "-o") && output) || (!std::strcmp(arg, "-p") && password)) {
            if (i + 1 >= argc) {
                usageError(verb, (std::string(arg) + " needs a value").c_str());
                return false;
            }
            *(arg[1] == 'o' ? output : password) = argv[++i];
        } else if (arg[0] == '-' && arg[1] != '\0') {
            usageError(verb, (std::string("unknown option ") + arg).c_str());
            return false;
        } else {
            positional.push_back(arg);
        }
    }
    return true;
}

std::string flagsText(uint16_t flags)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", flags);
    return text;
}

} // namespace

int runList(int argc, char** argv)
{
    if (wantsHelp(argc, argv)) {
        std::fputs(kListHelp, stdout);
        return 0;
    }
    std::vector<const char*> positional;
    if (!parseArguments("list", argc, argv, positional, nullptr, nullptr))
        return 2;
    if (positional.size() != 1)
        return usageError("list", "give exactly one ARCHIVE");

    ArchiveListing listing;
    std::string error;
    bool ok = listArchiveMembers(positional[0], listing, error);
    if (!ok) {
        std::fprintf(stderr, "megadata list: %s: %s\n", positional[0], error.c_str());
        return 1;
    }
    std::printf("%10s %10s  %-6s  %3s  %-6s  %s\n", "packed", "unpacked", "method", "ver", "flags", "name");
    size_t members = 0;
    uint64_t packed = 0, unpacked = 0;
    for (const ArchiveEntry& e : listing.entries) {
        if (e.type != archive_format::kMemberBlock) {
            std::printf("%10u %10s  %-6s  %3s  %-6s  (sub-block 0x%02X: the reader refuses the archive from here)\n",
                        e.packedSize, "-", "-", "-", flagsText(e.flags).c_str(), e.type);
            continue;
        }
        ++members;
        packed += e.packedSize;
        unpacked += e.unpackedSize;
        std::printf("%10u %10u  0x%02X    %3u  %-6s  %s%s\n", e.packedSize, e.unpackedSize, e.method,
                    e.versionNeeded, flagsText(e.flags).c_str(), e.name.c_str(),
                    e.nameTooLong ? "... (name longer than 259 bytes)" : "");
    }
    std::printf("%zu members, %llu bytes packed, %llu bytes unpacked%s\n", members,
                static_cast<unsigned long long>(packed), static_cast<unsigned long long>(unpacked),
                (listing.mainFlags & archive_format::kMainSolid) ? ", solid" : "");
    return 0;
}

int runTest(int argc, char** argv)
{
    if (wantsHelp(argc, argv)) {
        std::fputs(kTestHelp, stdout);
        return 0;
    }
    std::vector<const char*> positional;
    const char* password = "";
    if (!parseArguments("test", argc, argv, positional, nullptr, &password))
        return 2;
    if (positional.size() != 1)
        return usageError("test", "give exactly one ARCHIVE");

    ArchiveListing listing;
    std::string error;
    if (!listArchiveMembers(positional[0], listing, error)) {
        std::fprintf(stderr, "megadata test: %s: %s\n", positional[0], error.c_str());
        return 1;
    }
    size_t passed = 0, failed = 0;
    for (const ArchiveEntry& e : listing.entries) {
        if (e.type != archive_format::kMemberBlock)
            continue;
        uint8_t* data = nullptr;
        uint32_t size = 0;
        bool ok = !e.nameTooLong && extractArchiveMember(&data, &size, e.name.c_str(), positional[0], password);
        std::free(data);
        std::printf("%s %s\n", ok ? "OK  " : "FAIL", e.name.c_str());
        std::fflush(stdout);
        ++(ok ? passed : failed);
    }
    std::printf("%zu passed, %zu failed\n", passed, failed);
    if (failed)
        std::fprintf(stderr, "megadata test: the reasons are in %s\n", debugLogFile().c_str());
    return failed ? 1 : 0;
}

int runExtract(int argc, char** argv)
{
    if (wantsHelp(argc, argv)) {
        std::fputs(kExtractHelp, stdout);
        return 0;
    }
    std::vector<const char*> positional;
    const char* output = nullptr;
    const char* password = "";
    if (!parseArguments("extract", argc, argv, positional, &output, &password))
        return 2;
    if (positional.size() != 2)
        return usageError("extract", "give an ARCHIVE and a MEMBER");
    const char* archive = positional[0];
    const char* member = positional[1];

    std::string target;
    if (output) {
        target = output;
    } else {
        target = member;
        size_t slash = target.find_last_of("/\\");
        if (slash != std::string::npos)
            target = target.substr(slash + 1);
        if (target.empty())
            return usageError("extract", "the member name ends in a slash: give -o FILE");
    }

    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!extractArchiveMember(&data, &size, member, archive, password)) {
        std::fprintf(stderr, "megadata extract: cannot extract %s from %s (the reason is in %s)\n", member, archive,
                     debugLogFile().c_str());
        return 1;
    }
    bool toStdout = target == "-";
    std::FILE* out = toStdout ? stdout : std::fopen(target.c_str(), "wb");
    bool written = out && std::fwrite(data, 1, size, out) == size;
    if (out && !toStdout)
        written = (std::fclose(out) == 0) && written;
    std::free(data);
    if (!written) {
        std::fprintf(stderr, "megadata extract: cannot write %s: %s\n", target.c_str(), std::strerror(errno));
        return 1;
    }
    if (!toStdout)
        std::printf("extracted %s: %u bytes to %s\n", member, size, target.c_str());
    return 0;
}

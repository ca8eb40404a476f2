// megadata pack: writes a new archive from folders of files.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/format.h"
#include "archive/member_names.h"
#include "tools/common/tool_verbs.h"
#include "tools/megadata/options.h"
#include "tools/rar_writer/pack_job.h"

namespace {

// The checks in runPack enforce what this text states about -m, "-" and the password's 255-byte
// limit.
const char kPackHelp[] =
    "usage: megadata pack -o ARCHIVE [--solid] [--store] [--follow-links] [-p[PASSWORD]] [-m 0..5] [-v] [-q] ROOT...\n"
    "\n"
    "Packs every file under each ROOT into a new archive ARCHIVE (replaced if it exists),\n"
    "named by its path relative to ROOT (folders stored with '\\'); a ROOT that is a file is\n"
    "packed under its own name. Members go in sorted by name (a solid archive takes\n"
    "its empty files first). The same files give the same archive bytes. A file whose\n"
    "name holds a '\\' or starts with a drive prefix (\"C:\") is refused, one line each,\n"
    "as extract would not give it back under that name; FIFOs, sockets and device\n"
    "nodes are skipped with one warning line each. The archive and ARCHIVE.part (its\n"
    "temporary file, removed also when the pack is interrupted) are never packed.\n"
    "\n"
    "  -o ARCHIVE     the archive to write (-oARCHIVE, --output=ARCHIVE); a file, not \"-\"\n"
    "  --solid        one compression stream through all members: smaller, but the\n"
    "                 reader unpacks every member before the one it wants\n"
    "  --store        store every member as it is (same as -m 0)\n"
    "  --follow-links pack a symbolic link that names a file inside the ROOTs as that\n"
    "                 file; without it links are skipped, one warning line each, and\n"
    "                 a link leading outside the ROOTs is always skipped\n"
    "  -p PASSWORD    encipher every member's data (at most 255 bytes; -pPASSWORD,\n"
    "                 --password=PASSWORD); -p with no value asks on the terminal, twice\n"
    "  -m LEVEL       0 stores; 1 (fastest) to 5 (smallest) compress; default 3 (-m5)\n"
    "  -v             one line per member: size, packed size and how it was packed\n"
    "  -q             no progress and no summary line\n"
    "\n"
    "Each member is compressed with LZ or, for sample-like data such as the pixels\n"
    "of uncompressed TGA images, with the audio mode, whichever is smaller; a member\n"
    "that does not get smaller is stored. Progress goes to stderr on long packs; a\n"
    "summary line ends every pack.\n";

// Long-only flags carry 0 as their short name. "level" is a Value, so "-m5" and "-m 5" both work.
constexpr OptionRule kPackOptions[] = {
    {'o', "output", OptionRule::Value},   {'p', "password", OptionRule::Password},
    {'m', "level", OptionRule::Value},    {'v', "verbose", OptionRule::Flag},
    {'q', "quiet", OptionRule::Flag},     {0, "solid", OptionRule::Flag},
    {0, "store", OptionRule::Flag},       {0, "follow-links", OptionRule::Flag},
};

int usageError(const char* message)
{
    return ::usageError("megadata pack", message, "(megadata pack --help tells how to use it)\n");
}

} // namespace

int runPack(int argc, char** argv)
{
    // Help is looked for in every argument before parsing, so "-h" wins even beside an unknown
    // option.
    for (int i = 0; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(kPackHelp, stdout);
            return 0;
        }
    ParsedOptions options;
    std::string parseError;
    // true makes a password asked on the terminal be typed twice, and a mismatch stops the pack
    // before anything is read.
    if (!parseOptions(kPackOptions, argc, argv, options, parseError, true))
        return usageError(parseError.c_str());
    PackSettings settings;
    settings.solid = options.has("solid");
    settings.store = options.has("store");
    settings.password = options.get("password");
    const bool verbose = options.has("verbose");
    const bool quiet = options.has("quiet");
    const std::string output = options.get("output");
    const std::vector<std::string>& roots = options.positional;
    if (options.has("level")) {
        const std::string value = options.get("level");
        char* end = nullptr;
        // Only the whole value as a decimal from 0 to 5 is taken: "5x" leaves end on 'x', and an
        // empty value is refused too. Level 0 turns on store instead of setting a level, as
        // --store does.
        const long level = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end || level < 0 || level > 5)
            return usageError("-m takes a level from 0 to 5");
        if (level == 0)
            settings.store = true;
        else
            settings.level = static_cast<int>(level);
    }
    // These checks come before any file is read, so a bad command line writes nothing.
    if (output.empty())
        return usageError("no archive given (-o ARCHIVE)");
    if (output == "-")
        return usageError("the archive is written to a file: \"-\" (standard output) is not taken");
    if (roots.empty())
        return usageError("no folder or file to pack");
    if (settings.password.size() > ArchiveWriter::kMaxPasswordLength)
        return usageError("the password is longer than 255 bytes");

    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    std::string error;
    std::vector<PackInput> inputs;
    std::vector<std::string> skippedLinks, skippedOthers;
    // Refused names come back as lines in error, and skipped links and special files as separate
    // lines. Skips only warn, while a refusal stops the pack.
    if (!collectPackInputs(roots, output, inputs, error, options.has("follow-links"), &skippedLinks,
                           &skippedOthers)) {
        // One line for each name refused.
        for (size_t begin = 0; begin <= error.size();) {
            // With "a\nb" the loop prints "a" and then "b", and it stops once begin passes the
            // size. An empty error still prints one line.
            const size_t end = std::min(error.find('\n', begin), error.size());
            std::fprintf(stderr, "megadata pack: %s\n", error.substr(begin, end - begin).c_str());
            begin = end + 1;
        }
        return 1;
    }
    for (const std::string& line : skippedLinks)
        std::fprintf(stderr, "megadata pack: %s\n", line.c_str());
    for (const std::string& line : skippedOthers)
        std::fprintf(stderr, "megadata pack: %s\n", line.c_str());
    // Summing the sizes up front lets the progress lines show the total beside the bytes done.
    uint64_t totalBytes = 0;
    for (const PackInput& input : inputs) {
        std::error_code ec;
        totalBytes += std::filesystem::file_size(input.path, ec);
    }

    // Progress about once a second, only once the pack has run for a second.
    Clock::time_point lastReport = started;
    // The writer calls this once per member with the count of members done and the bytes done.
    auto progress = [&](const PackInput& input, const ArchiveWriter::MemberInfo& member, size_t done,
                        uint64_t bytesDone) {
        if (verbose) {
            std::error_code ec;
            const char* how = member.stored ? "stored" : member.audio ? "audio" : "lz";
            std::printf("%12llu %12u  %s", static_cast<unsigned long long>(std::filesystem::file_size(input.path, ec)),
                        member.packedSize, how);
            if (member.audio)
                std::printf(" %d", member.channels);
            std::printf("  %s%s\n", printableName(input.name).c_str(),
                        member.flags & archive_format::kMemberSolid ? " (solid)" : "");
        }
        const Clock::time_point now = Clock::now();
        // Reports are skipped under -q, within a second of the last one, and after the final
        // member, where the summary takes over. Since lastReport starts at the start time, the
        // first report comes only after one second.
        if (quiet || now - lastReport < std::chrono::seconds(1) || done == inputs.size())
            return;
        lastReport = now;
        std::fprintf(stderr, "megadata pack: %zu of %zu files, %.1f of %.1f MiB\n", done, inputs.size(),
                     bytesDone / 1048576.0, totalBytes / 1048576.0);
    };

    PackSummary summary;
    if (!writeArchiveFile(inputs, settings, output, summary, error, progress)) {
        std::fprintf(stderr, "megadata pack: %s\n", error.c_str());
        return 1;
    }
    if (quiet)
        return 0;
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    // For example, 1000 bytes in and 400 out give 40.0%. No input bytes gives 0.0 instead of
    // dividing by zero.
    const double ratio = summary.inputBytes ? 100.0 * double(summary.archiveBytes) / double(summary.inputBytes) : 0.0;
    std::string links;
    // The skip counts join the summary line, so -q, which returns before this, hides them while
    // the stderr warnings remain.
    if (!skippedLinks.empty())
        links = ", " + std::to_string(skippedLinks.size()) + " links skipped";
    if (!skippedOthers.empty())
        links += ", " + std::to_string(skippedOthers.size()) + " special files skipped";
    std::printf("megadata pack: %s: %zu files, %llu bytes in, %llu bytes out (%.1f%%), %.2f s%s\n",
                printableName(output).c_str(), summary.files, static_cast<unsigned long long>(summary.inputBytes),
                static_cast<unsigned long long>(summary.archiveBytes), ratio, seconds, links.c_str());
    return 0;
}

// megadata pack: writes a new archive from folders of files.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/format.h"
#include "tools/rar_writer/pack_job.h"

namespace {

const char kPackHelp[] =
    "usage: megadata pack -o ARCHIVE [--solid] [--store] [-p PASSWORD] [-m 0..5] [-v] ROOT...\n"
    "\n"
    "Packs every file under each ROOT into a new archive ARCHIVE (replaced if it exists),\n"
    "named by its path relative to ROOT (folders stored with '\\'); a ROOT that is a file is\n"
    "packed under its own name. Members go in sorted by name (a solid archive takes\n"
    "its empty files first). The same files give the same archive bytes.\n"
    "\n"
    "  -o ARCHIVE     the archive to write\n"
    "  --solid        one compression stream through all members: smaller, but the\n"
    "                 reader unpacks every member before the one it wants\n"
    "  --store        store every member as it is (same as -m 0)\n"
    "  -p PASSWORD    encipher every member's data (at most 255 bytes)\n"
    "  -m LEVEL       0 stores; 1 (fastest) to 5 (smallest) compress; default 3\n"
    "  -v             one line per member: size, packed size and how it was packed\n"
    "\n"
    "Each member is compressed with LZ or, for sample-like data such as the pixels\n"
    "of uncompressed TGA images, with the audio mode, whichever is smaller; a member\n"
    "that does not get smaller is stored. Progress goes to stderr on long packs; a\n"
    "summary line ends every pack.\n";

int usageError(const char* message)
{
    std::fprintf(stderr, "megadata pack: %s\n(megadata pack --help tells how to use it)\n", message);
    return 2;
}

} // namespace

int runPack(int argc, char** argv)
{
    PackSettings settings;
    std::string output;
    std::vector<std::string> roots;
    bool verbose = false;
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            std::fputs(kPackHelp, stdout);
            return 0;
        }
        if (!std::strcmp(arg, "-v")) {
            verbose = true;
        } else if (!std::strcmp(arg, "--solid")) {
            settings.solid = true;
        } else if (!std::strcmp(arg, "--store")) {
            settings.store = true;
        } else if (!std::strcmp(arg, "-o") || !std::strcmp(arg, "-p") || !std::strcmp(arg, "-m")) {
            if (i + 1 >= argc)
                return usageError((std::string(arg) + " needs a value").c_str());
            const char* value = argv[++i];
            if (arg[1] == 'o') {
                output = value;
            } else if (arg[1] == 'p') {
                settings.password = value;
            } else {
                char* end = nullptr;
                const long level = std::strtol(value, &end, 10);
                if (!*value || *end || level < 0 || level > 5)
                    return usageError("-m takes a level from 0 to 5");
                if (level == 0)
                    settings.store = true;
                else
                    settings.level = static_cast<int>(level);
            }
        } else if (arg[0] == '-' && arg[1]) {
            return usageError((std::string("unknown option ") + arg).c_str());
        } else {
            roots.push_back(arg);
        }
    }
    if (output.empty())
        return usageError("no archive given (-o ARCHIVE)");
    if (roots.empty())
        return usageError("no folder or file to pack");
    if (settings.password.size() > ArchiveWriter::kMaxPasswordLength)
        return usageError("the password is longer than 255 bytes");

    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    std::string error;
    std::vector<PackInput> inputs;
    if (!collectPackInputs(roots, output, inputs, error)) {
        std::fprintf(stderr, "megadata pack: %s\n", error.c_str());
        return 1;
    }
    uint64_t totalBytes = 0;
    for (const PackInput& input : inputs) {
        std::error_code ec;
        totalBytes += std::filesystem::file_size(input.path, ec);
    }

    // Progress about once a second, only once the pack has run for a second.
    Clock::time_point lastReport = started;
    auto progress = [&](const PackInput& input, const ArchiveWriter::MemberInfo& member, size_t done,
                        uint64_t bytesDone) {
        if (verbose) {
            std::error_code ec;
            const char* how = member.stored ? "stored" : member.audio ? "audio" : "lz";
            std::printf("%12llu %12u  %s", static_cast<unsigned long long>(std::filesystem::file_size(input.path, ec)),
                        member.packedSize, how);
            if (member.audio)
                std::printf(" %d", member.channels);
            std::printf("  %s%s\n", input.name.c_str(), member.flags & archive_format::kMemberSolid ? " (solid)" : "");
        }
        const Clock::time_point now = Clock::now();
        if (now - lastReport < std::chrono::seconds(1) || done == inputs.size())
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
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    const double ratio = summary.inputBytes ? 100.0 * double(summary.archiveBytes) / double(summary.inputBytes) : 0.0;
    std::printf("megadata pack: %s: %zu files, %llu bytes in, %llu bytes out (%.1f%%), %.2f s\n", output.c_str(),
                summary.files, static_cast<unsigned long long>(summary.inputBytes),
                static_cast<unsigned long long>(summary.archiveBytes), ratio, seconds);
    return 0;
}

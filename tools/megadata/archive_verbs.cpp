// megadata list, test and extract: one walk over the whole archive, each.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/archive_walk.h"
#include "archive/format.h"
#include "archive/member_names.h"
#include "platform/file_tree.h"
#include "tools/common/tool_verbs.h"
#include "tools/megadata/options.h"

namespace {

// Printed as is for --help or -h before any option is parsed; it describes the checks the walk
// makes, so a change to those checks needs a matching change here.
const char kListHelp[] =
    "usage: megadata list ARCHIVE\n"
    "\n"
    "One line per member, in archive order: packed and unpacked size in bytes, the\n"
    "method (0x30 stored, anything else compressed), the version needed to extract\n"
    "(the reader takes 13 to 20), the flags (0x0004 enciphered, 0x0010 continues\n"
    "the member before it in a solid archive) and the name as stored. Sub-blocks,\n"
    "which the reader refuses, show as such. A summary line ends the list; an\n"
    "archive comment follows it (its text when it is stored).\n"
    "\n"
    "Every block header is checked and every byte of the file accounted for: a\n"
    "header cut short, a header that fails its check or data that runs past the\n"
    "end stops the list with the reason on stderr and exit status 1. ARCHIVE must\n"
    "be a regular file (not a pipe).\n";

const char kTestHelp[] =
    "usage: megadata test ARCHIVE [-p[PASSWORD]] [-q]\n"
    "\n"
    "Unpacks every member in one pass, as the show's reader does, checking each\n"
    "one's CRC-32, and prints \"OK   name\" or \"FAIL name: reason\" for each, then\n"
    "\"N passed, M failed\". A damaged archive (see megadata list --help) is\n"
    "reported on stderr. Exit status 1 if anything failed, else 0.\n"
    "\n"
    "  -p PASSWORD    the password for enciphered members (-pPASSWORD, --password=PASSWORD);\n"
    "                 -p with no value (last, or before another option) asks on the terminal\n"
    "  -q             print only the failures\n";

const char kExtractHelp[] =
    "usage: megadata extract ARCHIVE [MEMBER...] [-o DIR] [-f] [-p[PASSWORD]] [-q]\n"
    "\n"
    "Extracts the members named (found the way the show finds them: ASCII case and\n"
    "'/', '\\' do not count), or every member when none is named, in one pass, into\n"
    "DIR (default: the current folder) with their folders. Each file is written\n"
    "beside its place and renamed into it only when whole and its CRC-32 matches.\n"
    "A name that would land outside DIR ('..', an absolute path, a drive letter),\n"
    "a symbolic link or anything but a folder or a regular file on the way inside\n"
    "DIR, and an existing file unless -f is given, are refused: one line each on\n"
    "stderr, the other members go on, exit status 1. Members made on Unix keep\n"
    "their permissions (less the file mode mask, never set-id bits). A MEMBER\n"
    "named gives the first member of that name, the one the show reads. \"-o -\"\n"
    "writes the members' bytes to standard output, one after another.\n"
    "\n"
    "  -o DIR         where the files go (-oDIR, --output=DIR)\n"
    "  -f             overwrite existing files\n"
    "  -p PASSWORD    the password for enciphered members; -p alone asks on the terminal\n"
    "  -q             print only the failures\n";

// Wraps the shared usageError with "megadata VERB" as the tool name, both as the message prefix
// and in the pointer to help. For example, verb "test" gives "(megadata test --help tells how to
// use it)". Its return value is passed on by each verb as the exit status.
int usageError(const char* verb, const std::string& message)
{
    const std::string tool = std::string("megadata ") + verb;
    return ::usageError(tool.c_str(), message.c_str(), ("(" + tool + " --help tells how to use it)\n").c_str());
}

// Looks at every argument, positional ones and those after "--" included, so "--help" or "-h"
// anywhere shows help before parsing, and an unknown option beside it is never reported.
bool wantsHelp(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h"))
            return true;
    return false;
}

// Four upper-case hex digits after "0x" take seven characters plus the NUL, which fits the
// eight-byte buffer for any 16-bit value. For example, flags 20 print as "0x0014".
std::string flagsText(uint16_t flags)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", flags);
    return text;
}

// runList passes a span of length zero, so this entry is never read. Any argument starting with
// '-' other than "-" and "--" is then an unknown option.
constexpr OptionRule kListOptions[] = {{0, nullptr, OptionRule::Flag}};
// The long names here are the keys that options.has and options.get look up in the verbs below.
constexpr OptionRule kTestOptions[] = {{'p', "password", OptionRule::Password}, {'q', "quiet", OptionRule::Flag}};
constexpr OptionRule kExtractOptions[] = {{'p', "password", OptionRule::Password},
                                          {'q', "quiet", OptionRule::Flag},
                                          {'o', "output", OptionRule::Value},
                                          {'f', "force", OptionRule::Flag}};

// The comment after the list: its lines indented, each in printable form.
void printComment(const WalkResult& result)
{
    // When the walk leaves a note instead of text, only the note is printed. An empty stored
    // comment is named as empty rather than printing nothing.
    if (!result.commentNote.empty()) {
        std::printf("the archive has a comment (%s)\n", result.commentNote.c_str());
        return;
    }
    if (result.comment.empty()) {
        std::printf("the archive has a comment (empty)\n");
        return;
    }
    std::printf("the archive has a comment:\n");
    // Splits on '\n' and drops one trailing '\r' per line, so "a\r\nb" prints "a" and "b". A
    // comment ending in '\n' gives no empty last line, because begin then equals the size and the
    // loop stops.
    size_t begin = 0;
    while (begin < result.comment.size()) {
        size_t end = result.comment.find('\n', begin);
        if (end == std::string::npos)
            end = result.comment.size();
        std::string line = result.comment.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::printf("  %s\n", printableName(line).c_str());
        begin = end + 1;
    }
}

} // namespace

int runList(int argc, char** argv)
{
    if (wantsHelp(argc, argv)) {
        std::fputs(kListHelp, stdout);
        return 0;
    }
    ParsedOptions options;
    std::string error;
    if (!parseOptions(std::span(kListOptions, 0), argc, argv, options, error))
        return usageError("list", error);
    if (options.positional.size() != 1)
        return usageError("list", "give exactly one ARCHIVE");
    const char* archive = options.positional[0].c_str();

    // The header row is printed on the first visited block only, so a walk that yields no block
    // prints no table.
    bool headed = false;
    size_t members = 0;
    // Totals are 64-bit although each member's sizes print with %u, so many members together
    // cannot wrap the sums.
    uint64_t packed = 0, unpacked = 0;
    auto visit = [&](const WalkedBlock& block) {
        if (!headed) {
            std::printf("%10s %10s  %-6s  %3s  %-6s  %s\n", "packed", "unpacked", "method", "ver", "flags", "name");
            headed = true;
        }
        const ArchiveEntry& e = block.entry;
        // Sub-blocks are shown but left out of the member count and the totals. Returning true
        // keeps the walk going, so the blocks after one are still listed and checked.
        if (e.type != archive_format::kMemberBlock) {
            std::printf("%10u %10s  %-6s  %3s  %-6s  (sub-block 0x%02X: the reader refuses the archive from here)\n",
                        e.packedSize, "-", "-", "-", flagsText(e.flags).c_str(), e.type);
            return true;
        }
        ++members;
        packed += e.packedSize;
        unpacked += e.unpackedSize;
        std::printf("%10u %10u  0x%02X    %3u  %-6s  %s%s\n", e.packedSize, e.unpackedSize, e.method,
                    e.versionNeeded, flagsText(e.flags).c_str(), printableName(e.name).c_str(),
                    e.nameTooLong ? "... (name longer than 259 bytes)" : "");
        return true;
    };
    WalkResult result;
    // The walk visits the blocks in archive order and returns false when it stops on damage, with
    // the reason in result.problem. The summary still covers the blocks seen before that point.
    const bool whole = walkArchive(archive, WalkOptions(), visit, result);
    // The summary needs the file to have been read as an archive at all; a file that is not one
    // gets only the stderr line.
    if (result.isArchive)
        std::printf("%zu members, %llu bytes packed, %llu bytes unpacked%s%s\n", members,
                    static_cast<unsigned long long>(packed), static_cast<unsigned long long>(unpacked),
                    (result.mainFlags & archive_format::kMainSolid) ? ", solid" : "",
                    whole ? "" : ", then the archive is damaged");
    if (result.hasComment)
        printComment(result);
    // List exits 1 only when the walk did not reach a clean end.
    if (!whole) {
        std::fprintf(stderr, "megadata list: %s: %s\n", printableName(archive).c_str(), result.problem.c_str());
        return 1;
    }
    return 0;
}

int runTest(int argc, char** argv)
{
    if (wantsHelp(argc, argv)) {
        std::fputs(kTestHelp, stdout);
        return 0;
    }
    ParsedOptions options;
    std::string error;
    if (!parseOptions(kTestOptions, argc, argv, options, error))
        return usageError("test", error);
    if (options.positional.size() != 1)
        return usageError("test", "give exactly one ARCHIVE");
    const char* archive = options.positional[0].c_str();
    const bool quiet = options.has("quiet");

    // Wanting every entry makes the walk unpack each member, so block.ok and block.problem carry
    // each member's unpacking and CRC-32 result.
    WalkOptions walk;
    walk.password = options.get("password");
    walk.wanted = [](const ArchiveEntry&) { return true; };
    size_t passed = 0, failed = 0;
    std::string afterSubBlock;   // the show's reader refuses everything from a sub-block on
    // The show finds the first member of a name, comparing names up to a NUL
    // byte; by name key, whether that first name held one.
    std::map<std::string, bool> names;
    auto visit = [&](const WalkedBlock& block) {
        const ArchiveEntry& e = block.entry;
        // A sub-block gets no line of its own. The first one's offset becomes the reason for every
        // later member that has no problem of its own.
        if (e.type != archive_format::kMemberBlock) {
            if (afterSubBlock.empty())
                afterSubBlock = "after the sub-block at offset " + std::to_string(block.offset) +
                                ", where the show's reader stops";
            return true;
        }
        // Reasons are taken in a fixed order: the walk's own problem, then lying after a
        // sub-block, then a duplicate name, then 64-bit sizes. Only the first that applies is
        // printed.
        std::string problem = block.ok ? std::string() : block.problem;
        if (problem.empty() && !afterSubBlock.empty())
            problem = afterSubBlock;
        const bool holdsNul = e.name.find('\0') != std::string::npos;
        // Names cut at the length limit stay out of the map, so they neither fail as duplicates
        // nor make later members fail. When a key is already present, the NUL wording is chosen if
        // either this name or the first one held a NUL.
        if (!e.nameTooLong) {
            const auto [earlier, fresh] = names.emplace(showNameKey(e.name), holdsNul);
            if (!fresh && problem.empty())
                problem = holdsNul || earlier->second
                              ? "an earlier member has the same name up to a NUL byte: the show never finds this one"
                              : "an earlier member has the same name: the show never finds this one";
        }
        if (e.largeSizes() && problem.empty())
            problem = "its header has 64-bit sizes (flag 0x0100), which the show's reader does not read: it never "
                      "finds this member";
        if (problem.empty()) {
            ++passed;
            if (!quiet)
                std::printf("OK   %s\n", printableName(e.name).c_str());
        } else {
            ++failed;
            std::printf("FAIL %s: %s\n", printableName(e.name).c_str(), problem.c_str());
        }
        // Flushing after each line keeps the member lines ahead of the stderr report when both go
        // to the same terminal or file.
        std::fflush(stdout);
        return true;
    };
    WalkResult result;
    const bool damaged = !walkArchive(archive, walk, visit, result);
    bool whole = !damaged;
    // An archive cut right after its main header looks like an empty one.
    if (whole && passed + failed == 0) {
        // Only whole changes, and damaged stays false. The summary therefore does not call the
        // archive damaged, while stderr and exit status 1 still report that it holds nothing.
        whole = false;
        result.problem = "holds no members: nothing to test";
    }
    // With -q the summary still appears when anything failed or the archive is not whole. A file
    // not read as an archive prints no summary.
    if (result.isArchive && (!quiet || failed || !whole))
        std::printf("%zu passed, %zu failed%s\n", passed, failed, damaged ? ", and the archive is damaged" : "");
    std::fflush(stdout);
    if (!whole)
        std::fprintf(stderr, "megadata test: %s: %s\n", printableName(archive).c_str(), result.problem.c_str());
    return failed || !whole ? 1 : 0;
}

int runExtract(int argc, char** argv)
{
    if (wantsHelp(argc, argv)) {
        std::fputs(kExtractHelp, stdout);
        return 0;
    }
    ParsedOptions options;
    std::string error;
    if (!parseOptions(kExtractOptions, argc, argv, options, error))
        return usageError("extract", error);
    if (options.positional.empty())
        return usageError("extract", "give an ARCHIVE (and the MEMBERs to extract, or none for all)");
    // The first positional argument is the archive and the rest are member names. For example,
    // "extract a.dat x/y Z" wants "x/y" and "Z".
    const std::string archive = options.positional[0];
    const std::vector<std::string> wanted(options.positional.begin() + 1, options.positional.end());
    // Overlong names are refused before the output folder is made, so a bad command line leaves
    // nothing behind.
    for (const std::string& name : wanted)
        if (name.size() > archive_format::kMaxNameLength)
            return usageError("extract", "the member name " + name + " is longer than 259 bytes");
    const bool quiet = options.has("quiet");
    const bool force = options.has("force");
    const std::string output = options.get("output", ".");
    // With "-o -" no folder is opened, and member names serve only for messages.
    const bool toStdout = output == "-";
    // Messages leave standard output to the bytes when those go there.
    std::FILE* messages = toStdout ? stderr : stdout;
    platform::OutputTree tree;
    if (!toStdout) {
        std::string reason;
        if (!tree.open(output, reason)) {
            std::fprintf(stderr, "megadata extract: cannot make the folder %s: %s\n", printableName(output).c_str(),
                         reason.c_str());
            return 1;
        }
    }

    // found[i] is set on the first member that matches wanted[i], so later members of that name
    // are not extracted for it. Names still false after the walk are reported as missing.
    std::vector<bool> found(wanted.size(), false);
    WalkOptions walk;
    walk.password = options.get("password");
    // A name given picks the first member it matches, the one the show reads;
    // later members of the same name are not extracted for it.
    walk.wanted = [&](const ArchiveEntry& e) {
        if (wanted.empty())
            return true;
        // One member can satisfy several names given; each of them is marked found, and the member
        // is extracted once.
        bool any = false;
        for (size_t i = 0; i < wanted.size(); ++i)
            if (!found[i] && !e.nameTooLong && memberNamesMatch(wanted[i].c_str(), e.name.c_str())) {
                found[i] = true;
                any = true;
            }
        return any;
    };
    size_t extracted = 0, failed = 0;
    // Every refusal counts as a failure and goes to stderr, even when messages go to stdout.
    // Whether the walk goes on is decided by what the caller returns.
    auto refuse = [&](const ArchiveEntry& e, const std::string& reason) {
        ++failed;
        std::fprintf(stderr, "megadata extract: %s: %s\n", printableName(e.name).c_str(), reason.c_str());
    };
    // The path of the first depth parts under the output folder, printable.
    auto shown = [&](const std::vector<std::string>& parts, size_t depth) {
        // For example, output "out" with parts {"a","b.txt"} and depth 1 gives "out/a". Depth is
        // clamped to the number of parts.
        std::string path = output;
        for (size_t i = 0; i < depth && i < parts.size(); ++i)
            path += "/" + parts[i];
        return printableName(path);
    };
    // problem.depth tells how far along parts the trouble lies. Failed and None fall through to
    // the last line: depth equal to the parts count means the file itself could not be written,
    // anything less means a folder on the way, with the system's text appended.
    auto why = [&](const platform::OutputTree::Problem& problem, const std::vector<std::string>& parts) {
        using Problem = platform::OutputTree::Problem;
        const std::string where = shown(parts, problem.depth);
        switch (problem.kind) {
        case Problem::Link:
            return "refused: " + where + " is a symbolic link, and nothing is written through one";
        case Problem::NotFolder:
            return "refused: " + where + " is not a folder";
        case Problem::NotFile:
            return "refused: " + where + " is not a regular file";
        case Problem::Exists:
            return where + " exists (-f overwrites it)";
        case Problem::Failed:
        case Problem::None:
            break;
        }
        return (problem.depth == parts.size() ? "cannot write " : "cannot make the folder ") + where + ": " +
               problem.systemText;
    };
    auto visit = [&](const WalkedBlock& block) {
        const ArchiveEntry& e = block.entry;
        // Members the wanted filter passed over arrive without data and are skipped silently.
        if (!block.unpacked)
            return true;
        // A member whose unpacking or CRC-32 check failed is refused, and nothing is written for
        // it.
        if (!block.ok) {
            refuse(e, block.problem);
            return true;
        }
        // On standard output the bytes go out back to back with no names. A short write stops the
        // whole walk by returning false instead of moving on to the next member.
        if (toStdout) {
            if (std::fwrite(block.data, 1, block.size, stdout) != block.size) {
                refuse(e, std::string("cannot write to standard output: ") + std::strerror(errno));
                return false;
            }
            ++extracted;
            return true;
        }
        std::vector<std::string> parts;
        std::string reason;
        // memberPathParts splits the stored name and refuses names that would leave DIR. Its
        // reason is shown after "refused: ".
        if (!memberPathParts(e.name, parts, reason)) {
            refuse(e, "refused: " + reason);
            return true;
        }
        platform::OutputTree::Problem problem;
        // Folder members are made with their permissions but are neither counted as extracted nor
        // printed.
        if (e.isFolder()) {
            if (!tree.makeFolder(parts, e.unixPermissions(), problem))
                refuse(e, why(problem, parts));
            return true;
        }
        // force lets an existing file be replaced. Without it, the Exists problem yields "exists
        // (-f overwrites it)".
        if (!tree.writeFile(parts, block.data, block.size, force, e.unixPermissions(), problem)) {
            refuse(e, why(problem, parts));
            return true;
        }
        ++extracted;
        if (!quiet)
            std::fprintf(messages, "extracted %s: %u bytes\n", shown(parts, parts.size()).c_str(), block.size);
        return true;
    };
    WalkResult result;
    const bool whole = walkArchive(archive.c_str(), walk, visit, result);
    // Flushing here puts the bytes or lines on stdout out before the stderr lines below.
    std::fflush(stdout);
    if (!toStdout) {
        platform::OutputTree::Problem problem;
        std::vector<std::string> parts;
        // finish runs once after the walk. On failure it names one path through parts and counts
        // as one more failure; an empty system text means the path changed during extraction.
        if (!tree.finish(problem, parts)) {
            ++failed;
            std::fprintf(stderr, "megadata extract: cannot give %s its permissions: %s\n",
                         shown(parts, parts.size()).c_str(),
                         problem.systemText.empty() ? "it changed while extracting" : problem.systemText.c_str());
        }
    }
    if (!whole)
        std::fprintf(stderr, "megadata extract: %s: %s\n", printableName(archive).c_str(), result.problem.c_str());
    // Names given that matched no member each add a failure, after the archive's own damage line.
    for (size_t i = 0; i < wanted.size(); ++i)
        if (!found[i]) {
            ++failed;
            std::fprintf(stderr, "megadata extract: %s: no such member in %s\n", printableName(wanted[i]).c_str(),
                         printableName(archive).c_str());
        }
    // With -q the summary still appears on any failure or damage. It goes to stderr when stdout
    // carries the bytes.
    if (result.isArchive && (!quiet || failed || !whole))
        std::fprintf(messages, "%zu extracted, %zu failed%s\n", extracted, failed,
                     whole ? "" : ", and the archive is damaged");
    // Any refusal, missing name, permissions failure or damage gives 1; otherwise 0.
    return failed || !whole ? 1 : 0;
}

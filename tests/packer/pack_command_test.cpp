// `megadata pack` as its users run it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "archive/member_names.h"
#include "tests/packer/test_corpus.h"
#include "tests/support/test_support.h"
#include "tools/rar_writer/pack_job.h"

namespace fs = std::filesystem;

namespace {

using Result = test_support::CommandResult;

// Puts the built binary's path in front of args, so the vector is a whole command line, and runs
// it with the caller's options; with no options given, the default-constructed RunOptions are
// used.
Result megadata(std::vector<std::string> args, const test_support::RunOptions& options = {})
{
    args.insert(args.begin(), MEGADATA_PATH);
    return test_support::runProgram(args, options);
}

// Reads a file whole as bytes. A file that cannot be opened yields no characters, so the result is
// an empty vector rather than an error.
std::vector<uint8_t> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The top-level help must show the pack verb's usage line, and the verb's own help must name each
// listed option.
TEST(PackCommand, HelpDescribesTheVerb)
{
    const Result top = megadata({"--help"});
    EXPECT_EQ(top.status, 0);
    EXPECT_NE(top.out.find("megadata pack -o ARCHIVE"), std::string::npos) << top.out;
    const Result verb = megadata({"pack", "--help"});
    EXPECT_EQ(verb.status, 0);
    for (const char* option : {"-o ARCHIVE", "--solid", "--store", "-p PASSWORD", "-m LEVEL"})
        EXPECT_NE(verb.out.find(option), std::string::npos) << option;
}

TEST(PackCommand, RefusesBadArgumentsWithoutTouchingTheArchive)
{
    // Every bad command below runs against the same folders and the same existing old.rar, so any
    // run that wrote or truncated the archive shows up in the size check at the end of the loop.
    const fs::path dir = freshTestDir("cmd_errors");
    writeCorpus(dir / "a", {{"Same.txt", makeText(100, 1)}});
    // Same.txt in a and same.TXT in b differ only in case, so packing a and b together gives the
    // clashing-member error of the sixth case.
    writeCorpus(dir / "b", {{"same.TXT", makeText(100, 2)}, {"x/y.bin", {1, 2, 3}}});
    // The text "previous archive" is 16 bytes, the size every case must leave old.rar at.
    std::ofstream(dir / "old.rar") << "previous archive";
    const std::string out = (dir / "old.rar").string(), a = (dir / "a").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    // Usage mistakes end with status 2, while problems found among the files (a missing folder,
    // clashing names) end with status 1; each message is looked for on standard error.
    const Case cases[] = {
        {{"pack", a}, 2, "no archive given"},
        {{"pack", "-o", out}, 2, "no folder or file"},
        {{"pack", "-m", "9", "-o", out, a}, 2, "level from 0 to 5"},
        {{"pack", "--fast", "-o", out, a}, 2, "unknown option --fast"},
        {{"pack", "-o", out, (dir / "missing").string()}, 1, "cannot find"},
        {{"pack", "-o", out, a, (dir / "b").string()}, 1, "would be the same member"},
        {{"pack", "-p", std::string(256, 'p'), "-o", out, a}, 2, "longer than 255"},
        {{"frobnicate"}, 2, "unknown verb"},
    };
    for (const Case& c : cases) {
        const std::string args = test_support::describe(c.args);
        const Result r = megadata(c.args);
        EXPECT_EQ(r.status, c.status) << args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << args << "\n" << r.err;
        // Still 16 bytes means no case removed, replaced or partly wrote the archive, whether it
        // failed early on usage or later on the files.
        EXPECT_EQ(readFile(dir / "old.rar").size(), 16u) << args;
    }
}

TEST(PackCommand, WritesTheSameArchiveEveryTimeAndSumsItUp)
{
    const fs::path dir = freshTestDir("cmd_pack");
    // Four inputs, including one empty file; their sizes summed give the "bytes in" figure that
    // the summary must report.
    std::vector<CorpusFile> files = {{"data/a.txt", makeText(30000, 4)}, {"data/b.tga", makeTga(64, 64, 3, 2)},
                                     {"3ds/c.3ds", makeMesh(20, 3)}, {"empty", {}}};
    writeCorpus(dir / "root", files);
    // The archive lands inside the folder being packed: it must not pack itself.
    const fs::path archive = dir / "root" / "out.rar";
    // The same argument vector is run twice below, so the second run also checks that an existing
    // archive is replaced.
    const std::vector<std::string> pack = {"pack", "--solid", "-o", archive.string(), (dir / "root").string()};
    const Result first = megadata(pack);
    ASSERT_EQ(first.status, 0) << first.err;
    // No warning; progress lines come only once a pack has run for a second,
    // which a busy machine can make of this one.
    EXPECT_TRUE(std::regex_match(first.err, std::regex(R"((megadata pack: \d of 4 files, [0-9.]+ of [0-9.]+ MiB\n)*)")))
        << first.err;
    const std::vector<uint8_t> bytes = readFile(archive);

    // Group 1 is bytes in, group 2 bytes out, group 3 the percentage with one decimal; the elapsed
    // time has two decimals.
    const std::regex summary(R"(megadata pack: .*out\.rar: 4 files, (\d+) bytes in, (\d+) bytes out \((\d+\.\d)%\), \d+\.\d\d s\n)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(first.out, m, summary)) << first.out;
    size_t in = 0;
    for (const CorpusFile& f : files)
        in += f.bytes.size();
    EXPECT_EQ(std::stoull(m[1]), in);
    EXPECT_EQ(std::stoull(m[2]), bytes.size());
    // The mostly text and image corpus must pack to under half its size, e.g. under 15000 bytes if
    // the inputs totalled 30000.
    EXPECT_LT(bytes.size(), in / 2);

    const Result second = megadata(pack);
    ASSERT_EQ(second.status, 0) << second.err;
    // A second pack of the same tree must give the archive byte for byte, and no ARCHIVE.part may
    // stay behind.
    EXPECT_TRUE(readFile(archive) == bytes);
    EXPECT_FALSE(fs::exists(dir / "root" / "out.rar.part"));

    // Stored and compressed names appear in archive order, folders separated by '\\'.
    const std::string text(bytes.begin(), bytes.end());
    // Names are stored with '\\' separators, so the '/' form must not appear anywhere in the
    // archive bytes.
    EXPECT_EQ(text.find("data/"), std::string::npos);
    // A name that is missing gives npos, the largest value, so it fails any of the comparisons
    // below where it stands on the left.
    const size_t c3ds = text.find("3ds\\c.3ds"), a = text.find("data\\a.txt"), b = text.find("data\\b.tga");
    EXPECT_LT(c3ds, a);
    EXPECT_LT(a, b);
    // The archive sits inside the packed folder, yet its own name must not be stored as a member.
    EXPECT_EQ(text.find("out.rar"), std::string::npos);
}

TEST(PackCommand, VerboseNamesHowEachMemberWentIn)
{
    const fs::path dir = freshTestDir("cmd_verbose");
    writeCorpus(dir / "root", {{"pic.tga", makeTga(64, 64, 4, 2)}, {"noise.jpg", makeJpegLike(3000, 1)},
                               {"words.txt", makeText(5000, 1)}});
    const Result r = megadata({"pack", "-v", "-o", (dir / "x.rar").string(), (dir / "root").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // Verbose lines give size in, size out, the method and the name; the noise file goes in stored
    // at 3000 bytes both ways.
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(3000 +3000  stored  noise\.jpg)"))) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(audio 4  pic\.tga)"))) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(lz  words\.txt)"))) << r.out;
}

// Links are never followed out of the packed folders, and inside them only
// with --follow-links; each skipped one gets a warning line and is counted.
TEST(PackCommand, SymbolicLinks)
{
    const fs::path dir = freshTestDir("cmd_links");
    writeCorpus(dir / "root", {{"lib/libx.so.1", makeBinary(3000, 1)}, {"lib/sub/a.txt", makeText(100, 2)}});
    writeCorpus(dir / "outside", {{"secret.txt", makeText(50, 3)}});
    // Four links: one to a file inside, one leading out of the tree, one to a folder and one to
    // nothing.
    fs::create_symlink("libx.so.1", dir / "root/lib/libx.so");            // named after its target
    fs::create_symlink("../../outside/secret.txt", dir / "root/lib/out.txt"); // leads outside
    fs::create_symlink("sub", dir / "root/lib/subdir");                   // a folder
    fs::create_symlink("missing", dir / "root/lib/dangling");

    struct Case {
        const char* options;
        std::vector<std::string> members; // as `megadata list` shows them
        size_t skipped;
    };
    // Without the option all four links are skipped; with it only libx.so is packed, and the
    // outside, folder and dangling links are still skipped, giving 3.
    const Case cases[] = {
        {"", {"lib\\libx.so.1", "lib\\sub\\a.txt"}, 4},
        {"--follow-links", {"lib\\libx.so", "lib\\libx.so.1", "lib\\sub\\a.txt"}, 3},
    };
    for (const Case& c : cases) {
        const fs::path archive = dir / "out.rar";
        std::vector<std::string> args = {"pack", "-o", archive.string(), (dir / "root").string()};
        if (*c.options)
            args.insert(args.begin() + 1, c.options);
        const Result r = megadata(args);
        ASSERT_EQ(r.status, 0) << c.options << r.err;
        // Each skipped link writes exactly one newline-terminated warning, so the line count on
        // standard error equals the skipped count.
        EXPECT_EQ(size_t(std::count(r.err.begin(), r.err.end(), '\n')), c.skipped) << c.options << r.err;
        // Each case checks the warning specific to it: a link inside the tree without the option,
        // or a link leading outside with it.
        EXPECT_NE(r.err.find(c.skipped == 4 ? "libx.so: links are packed only with --follow-links"
                                            : "out.txt: it points outside the folders being packed"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.out.find(", " + std::to_string(c.skipped) + " links skipped\n"), std::string::npos) << r.out;
        const Result list = megadata({"list", archive.string()});
        std::vector<std::string> names;
        std::istringstream lines(list.out);
        // Member lines of the listing are taken to be those holding "  0x8000  ", and the name is
        // whatever follows the last double space.
        for (std::string line; std::getline(lines, line);)
            if (line.find("  0x8000  ") != std::string::npos)
                names.push_back(line.substr(line.rfind("  ") + 2));
        EXPECT_EQ(names, c.members) << c.options << list.out;
        // The outside file's name must never reach the archive, under either option.
        EXPECT_EQ(list.out.find("secret"), std::string::npos);
        EXPECT_EQ(megadata({"test", "-q", archive.string()}).status, 0);
    }
}

TEST(PackCommand, OptionFormsAndPasswords)
{
    const fs::path dir = freshTestDir("cmd_forms");
    writeCorpus(dir / "root", {{"a.txt", makeText(5000, 1)}});
    const std::string root = (dir / "root").string();
    const std::string out = (dir / "x.rar").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* inErr;
    };
    // The first four cases accept attached values (-m5, -pSecret, -oPATH) and --name=value forms;
    // the rest must fail with status 2 and the given text.
    const Case cases[] = {
        {{"pack", "-m5", "-o" + out, root}, 0, ""},
        {{"pack", "--level=1", "--output=" + out, root}, 0, ""},
        {{"pack", "--output", out, "-pSecret", root}, 0, ""},
        {{"pack", "-q", "-o", out, root}, 0, ""},
        {{"pack", "-o", "-", root}, 2, "standard output) is not taken"},
        {{"pack", "-p", "", "-o", out, root}, 2, "an empty password"},
        {{"pack", "-o", out, root, "-p"}, 2, "no terminal to ask the password on"},
        {{"pack", "--solid=yes", "-o", out, root}, 2, "--solid takes no value"},
    };
    // A session of its own: no terminal for a password prompt to open. Run in
    // the test folder, where a "-" taken as a name would land.
    test_support::RunOptions options;
    // A new session has no controlling terminal, so the trailing bare -p cannot prompt and must
    // fail instead of waiting for input.
    options.newSession = true;
    // Working in the test folder puts a file wrongly named "-" at dir/"-", where the loop checks
    // for it.
    options.workingDir = dir;
    for (const Case& c : cases) {
        const std::string args = test_support::describe(c.args);
        // Removing the archive first makes the existence check below reflect only this run.
        fs::remove(out);
        const Result r = megadata(c.args, options);
        EXPECT_EQ(r.status, c.status) << args << r.err;
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << args << r.err;
        // An archive must exist exactly when the run succeeded, so failing cases leave none.
        EXPECT_EQ(fs::exists(out), c.status == 0) << args;
        EXPECT_FALSE(fs::exists(dir / "-")) << args;
    }
    // With -q a successful pack prints nothing on standard output, not even the summary.
    EXPECT_EQ(megadata({"pack", "-q", "-o", out, root}).out, "");
    // The archive just written has no password, and giving one to test after the archive name must
    // not make it fail.
    EXPECT_EQ(megadata({"test", out, "-pSecret"}).status, 0);
    ASSERT_EQ(megadata({"pack", "-pSecret", "-o", out, root}).status, 0);
    // Once packed with Secret, testing with another password must report the member as failed.
    EXPECT_NE(megadata({"test", out, "--password=wrong"}).out.find("FAIL a.txt: wrong password or damaged data"),
              std::string::npos);
}

// Every warning or error line ends in a newline, so this counts lines.
size_t lineCount(const std::string& text)
{
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

// Every regular file under root by its path relative to root, with its bytes.
std::map<std::string, std::vector<uint8_t>> treeOf(const fs::path& root)
{
    std::map<std::string, std::vector<uint8_t>> files;
    // Only regular files are recorded, keyed by paths with '/' separators, so two trees compare
    // equal when their files and contents match.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files[e.path().lexically_relative(root).generic_string()] = readFile(e.path());
    return files;
}

// A file's name holding '\' or starting with a drive prefix would come back
// out of extract as another path: pack refuses each with one line.
TEST(PackCommand, RefusesNamesExtractWouldNotGiveBack)
{
    const fs::path dir = freshTestDir("cmd_refused_names");
    // Only the first two names are refused: "sub/a:b.txt" has no drive prefix, and
    // "sub/C:deep.txt" starts with "sub", not "C:".
    writeCorpus(dir / "root", {{"back\\slash.txt", makeText(10, 1)}, {"C:drive.txt", makeText(10, 2)},
                               {"sub/a:b.txt", makeText(10, 3)}, {"sub/C:deep.txt", makeText(10, 4)},
                               {"fine.txt", makeText(10, 5)}});
    const Result r = megadata({"pack", "-o", (dir / "x.rar").string(), (dir / "root").string()});
    // Status 1, one line per refused name and no archive at all: a refused name stops the whole
    // pack.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lineCount(r.err), 2u) << r.err;
    EXPECT_NE(r.err.find("root/back\\slash.txt: its name holds a '\\', which extract reads as a folder separator\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("root/C:drive.txt: its name starts with a drive prefix (\"C:\"), which extract refuses\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir / "x.rar"));
}

// The property: whatever tree pack takes comes back out of extract as the same
// tree, over generated trees of awkward names; the names pack refuses are
// exactly those that would not come back, one line each.
TEST(PackCommand, WhatPackWritesExtractGivesBackAsTheSameTree)
{
    // Path components to draw from; "a:b", "d:", "C:drive" and "back\\slash" test the refusal
    // rule, the 255-byte and 250-plus-"é" parts test long names.
    const std::vector<std::string> parts = {
        "été",          "日本語 ファイル", "with space",  " leading space", "trailing space ", ".hidden",
        "..dots",       "Case",         "case",        "CASE",          "x-y_z",          "name.with.dots",
        "tab\there",    "new\nline",    "~tilde",      "#hash",         "a:b",            std::string(255, 'L'),
        std::string(250, 'M') + "é",    "back\\slash", "C:drive",       "d:",
    };
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        const fs::path dir = freshTestDir("cmd_property_" + std::to_string(seed));
        // Each seed gives its own linear congruential sequence; next(n) drops the low 8 bits of
        // the state and reduces it to 0..n-1.
        uint32_t state = seed * 2654435761u;
        auto next = [&](uint32_t n) {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % n;
        };
        std::vector<CorpusFile> files;
        std::set<std::string> keys; // names the reader could not tell apart are not generated
        std::vector<std::string> refused;
        for (int i = 0; i < 24; ++i) {
            std::string name;
            // Depth 0 to 2 gives one to three components per name.
            const uint32_t depth = next(3);
            for (uint32_t d = 0; d <= depth; ++d) {
                std::string part = parts[next(uint32_t(parts.size()))];
                // Only the leading folder components are cut to 40 bytes; the last may stay long,
                // e.g. 40 + 1 + 40 + 1 + 255 = 337 bytes, which the length check below then drops.
                if (d < depth && part.size() > 40)
                    part = part.substr(0, 40); // keep whole names within the reader's 259 bytes
                name += (d ? "/" : "") + part;
            }
            // A name is dropped when it is over 259 bytes or when its showNameKey equals that of a
            // name already generated.
            if (name.size() > 259 || !keys.insert(showNameKey(name)).second)
                continue;
            // A file cannot share its path with a folder.
            bool clash = false;
            for (const CorpusFile& f : files)
                clash = clash || f.name.rfind(name + "/", 0) == 0 || name.rfind(f.name + "/", 0) == 0;
            if (clash)
                continue;
            // Sizes run from 0 to 2999 bytes, the content seeded by both seed and index so every
            // file differs.
            files.push_back({name, makeBinary(next(3000), seed * 100 + uint32_t(i))});
            // Refused names are still written to disk, so the first pack must meet them and report
            // them.
            if (!packNameProblem(name).empty())
                refused.push_back(name);
        }
        writeCorpus(dir / "root", files);
        const std::vector<std::string> pack = {"pack", "-o", (dir / "x.rar").string(), (dir / "root").string()};
        Result r = megadata(pack);
        // With refused names the first pack must fail with one line each; those files are then
        // removed and the same command must succeed.
        if (!refused.empty()) {
            EXPECT_EQ(r.status, 1) << seed;
            EXPECT_EQ(lineCount(r.err), refused.size()) << seed << r.err;
            for (const std::string& name : refused)
                fs::remove(dir / "root" / name);
            r = megadata(pack);
        }
        ASSERT_EQ(r.status, 0) << seed << r.err;
        r = megadata({"extract", "-q", (dir / "x.rar").string(), "-o", (dir / "out").string()});
        EXPECT_EQ(r.status, 0) << seed << r.err;
        EXPECT_TRUE(treeOf(dir / "root") == treeOf(dir / "out")) << "seed " << seed;
        // What survived on disk plus what was refused must account for every generated file.
        EXPECT_EQ(treeOf(dir / "root").size() + refused.size(), files.size()) << seed;
    }
}

// FIFOs, sockets and device nodes are no files to pack: one warning each,
// counted in the summary as links are.
TEST(PackCommand, SkipsSpecialFilesWithAWarningEach)
{
    const fs::path dir = freshTestDir("cmd_special");
    writeCorpus(dir / "root", {{"a.txt", makeText(100, 1)}});
    ASSERT_EQ(::mkfifo((dir / "root/pipe").c_str(), 0600), 0);
    // Binding a Unix socket to a path inside the tree creates a socket file there for the pack to
    // meet.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir / "root/sock").string();
    // The path must fit sun_path with its terminating zero before strcpy copies it.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const Result r = megadata({"pack", "-o", (dir / "x.rar").string(), (dir / "root").string()});
    ::close(sock);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lineCount(r.err), 2u) << r.err;
    EXPECT_NE(r.err.find("root/pipe: it is a FIFO (named pipe), not a regular file\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("root/sock: it is a socket, not a regular file\n"), std::string::npos) << r.err;
    // Only a.txt is packed: one file of 100 bytes, with both special files counted as skipped.
    EXPECT_NE(r.out.find(": 1 files, 100 bytes in, "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(", 2 special files skipped\n"), std::string::npos) << r.out;
}

// A .part left by an interrupted pack inside the tree is never packed.
TEST(PackCommand, NeverPacksItsOwnArchiveOrItsTemporaryFile)
{
    const fs::path dir = freshTestDir("cmd_stale_part");
    // A 3000-byte file named like the temporary file sits in the tree next to where the archive
    // goes.
    writeCorpus(dir / "root", {{"a.txt", makeText(1000, 1)}, {"out.rar.part", makeText(3000, 2)}});
    const Result r = megadata({"pack", "-o", (dir / "root/out.rar").string(), (dir / "root").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // Only a.txt's 1000 bytes go in; neither the stale .part nor the archive itself is packed.
    EXPECT_NE(r.out.find(": 1 files, 1000 bytes in"), std::string::npos) << r.out;
    EXPECT_EQ(megadata({"list", (dir / "root/out.rar").string()}).out.find(".part"), std::string::npos);
    // The stale .part is gone once the pack finishes.
    EXPECT_FALSE(fs::exists(dir / "root/out.rar.part"));
}

// SIGINT, SIGTERM, SIGHUP: the pack ends by the signal and ARCHIVE.part goes.
TEST(PackCommand, InterruptedPackLeavesNoPartFile)
{
    const fs::path dir = freshTestDir("cmd_interrupt");
    std::vector<CorpusFile> files;
    for (int i = 0; i < 8; ++i)
        files.push_back({"f" + std::to_string(i) + ".txt", makeText(3u << 20, uint32_t(i))});
    writeCorpus(dir / "root", files);
    const fs::path archive = dir / "out.rar", part = dir / "out.rar.part";
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        const pid_t child = fork();
        if (child == 0) {
            // The child sends both output streams to /dev/null and execs the program; _exit(127)
            // is reached only if exec fails.
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl(MEGADATA_PATH, MEGADATA_PATH, "pack", "-m5", "-o", archive.c_str(), (dir / "root").c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Busy-waits until ARCHIVE.part appears, or until the child has already exited, in which
        // case waitpid stops returning 0.
        while (!fs::exists(part) && ::waitpid(child, nullptr, WNOHANG) == 0) {
        }
        ::kill(child, sig);
        int status = 0;
        ::waitpid(child, &status, 0);
        // The child must die by the very signal sent, not exit with a status after handling it.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << " status " << status;
        // Neither the partial file nor a finished archive may be left by the interrupted run.
        EXPECT_FALSE(fs::exists(part)) << sig;
        EXPECT_FALSE(fs::exists(archive)) << sig;
    }
}

// A file swapped for something else between listing and reading is not
// read: not through a link, not another file put in its place.
TEST(PackJob, ReadsOnlyTheFilesItListed)
{
    // Each case replaces b.txt after it was listed and before it is read, and names the reason the
    // write must give.
    struct Case {
        const char* what;
        std::function<void(const fs::path& file, const fs::path& outside)> swap;
        const char* reason;
    };
    const Case cases[] = {
        {"a link to a file outside",
         [](const fs::path& file, const fs::path& outside) {
             fs::remove(file);
             fs::create_symlink(outside, file);
         },
         "it is a symbolic link"},
        {"another file renamed over it",
         [](const fs::path& file, const fs::path&) {
             // Renaming a new file over b.txt leaves the path as it was but puts a different file
             // behind it.
             std::ofstream(file.string() + ".new") << "replacement";
             fs::rename(file.string() + ".new", file);
         },
         "it is not the file that was listed"},
        {"a FIFO", [](const fs::path& file, const fs::path&) {
             fs::remove(file);
             ::mkfifo(file.c_str(), 0600);
         },
         "it is not a regular file"},
    };
    for (const Case& c : cases) {
        const fs::path dir = freshTestDir("job_swapped");
        writeCorpus(dir / "root", {{"a.txt", makeText(100, 1)}, {"b.txt", makeText(100, 2)}});
        writeCorpus(dir / "outside", {{"secret.txt", makeText(100, 3)}});
        std::vector<PackInput> inputs;
        std::string error;
        // Listing happens here, before the swap; the inputs then refer to what was found at this
        // moment.
        ASSERT_TRUE(collectPackInputs({(dir / "root").string()}, dir / "x.rar", inputs, error)) << error;
        c.swap(dir / "root/b.txt", dir / "outside/secret.txt");
        PackSummary summary;
        // Writing must fail on b.txt, name it with the case's reason, and leave neither the
        // archive nor ARCHIVE.part behind.
        EXPECT_FALSE(writeArchiveFile(inputs, PackSettings(), dir / "x.rar", summary, error)) << c.what;
        EXPECT_NE(error.find("b.txt: " + std::string(c.reason)), std::string::npos) << c.what << ": " << error;
        EXPECT_FALSE(fs::exists(dir / "x.rar")) << c.what;
        EXPECT_FALSE(fs::exists(dir / "x.rar.part")) << c.what;
    }
}

} // namespace

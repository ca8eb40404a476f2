// `megadata pack` as its users run it.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/packer/test_corpus.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

using Result = test_support::CommandResult;

Result megadata(std::vector<std::string> args, const test_support::RunOptions& options = {})
{
    args.insert(args.begin(), MEGADATA_PATH);
    return test_support::runProgram(args, options);
}

std::vector<uint8_t> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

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
    const fs::path dir = freshTestDir("cmd_errors");
    writeCorpus(dir / "a", {{"Same.txt", makeText(100, 1)}});
    writeCorpus(dir / "b", {{"same.TXT", makeText(100, 2)}, {"x/y.bin", {1, 2, 3}}});
    std::ofstream(dir / "old.rar") << "previous archive";
    const std::string out = (dir / "old.rar").string(), a = (dir / "a").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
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
        EXPECT_EQ(readFile(dir / "old.rar").size(), 16u) << args;
    }
}

TEST(PackCommand, WritesTheSameArchiveEveryTimeAndSumsItUp)
{
    const fs::path dir = freshTestDir("cmd_pack");
    std::vector<CorpusFile> files = {{"data/a.txt", makeText(30000, 4)}, {"data/b.tga", makeTga(64, 64, 3, 2)},
                                     {"3ds/c.3ds", makeMesh(20, 3)}, {"empty", {}}};
    writeCorpus(dir / "root", files);
    // The archive lands inside the folder being packed: it must not pack itself.
    const fs::path archive = dir / "root" / "out.rar";
    const std::vector<std::string> pack = {"pack", "--solid", "-o", archive.string(), (dir / "root").string()};
    const Result first = megadata(pack);
    ASSERT_EQ(first.status, 0) << first.err;
    // No warning; progress lines come only once a pack has run for a second,
    // which a busy machine can make of this one.
    EXPECT_TRUE(std::regex_match(first.err, std::regex(R"((megadata pack: \d of 4 files, [0-9.]+ of [0-9.]+ MiB\n)*)")))
        << first.err;
    const std::vector<uint8_t> bytes = readFile(archive);

    const std::regex summary(R"(megadata pack: .*out\.rar: 4 files, (\d+) bytes in, (\d+) bytes out \((\d+\.\d)%\), \d+\.\d\d s\n)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(first.out, m, summary)) << first.out;
    size_t in = 0;
    for (const CorpusFile& f : files)
        in += f.bytes.size();
    EXPECT_EQ(std::stoull(m[1]), in);
    EXPECT_EQ(std::stoull(m[2]), bytes.size());
    EXPECT_LT(bytes.size(), in / 2);

    const Result second = megadata(pack);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(readFile(archive) == bytes);
    EXPECT_FALSE(fs::exists(dir / "root" / "out.rar.part"));

    // Stored and compressed names appear in archive order, folders separated by '\\'.
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find("data/"), std::string::npos);
    const size_t c3ds = text.find("3ds\\c.3ds"), a = text.find("data\\a.txt"), b = text.find("data\\b.tga");
    EXPECT_LT(c3ds, a);
    EXPECT_LT(a, b);
    EXPECT_EQ(text.find("out.rar"), std::string::npos);
}

TEST(PackCommand, VerboseNamesHowEachMemberWentIn)
{
    const fs::path dir = freshTestDir("cmd_verbose");
    writeCorpus(dir / "root", {{"pic.tga", makeTga(64, 64, 4, 2)}, {"noise.jpg", makeJpegLike(3000, 1)},
                               {"words.txt", makeText(5000, 1)}});
    const Result r = megadata({"pack", "-v", "-o", (dir / "x.rar").string(), (dir / "root").string()});
    ASSERT_EQ(r.status, 0) << r.err;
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
    fs::create_symlink("libx.so.1", dir / "root/lib/libx.so");            // named after its target
    fs::create_symlink("../../outside/secret.txt", dir / "root/lib/out.txt"); // leads outside
    fs::create_symlink("sub", dir / "root/lib/subdir");                   // a folder
    fs::create_symlink("missing", dir / "root/lib/dangling");

    struct Case {
        const char* options;
        std::vector<std::string> members; // as `megadata list` shows them
        size_t skipped;
    };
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
        EXPECT_EQ(size_t(std::count(r.err.begin(), r.err.end(), '\n')), c.skipped) << c.options << r.err;
        EXPECT_NE(r.err.find(c.skipped == 4 ? "libx.so: links are packed only with --follow-links"
                                            : "out.txt: it points outside the folders being packed"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.out.find(", " + std::to_string(c.skipped) + " links skipped\n"), std::string::npos) << r.out;
        const Result list = megadata({"list", archive.string()});
        std::vector<std::string> names;
        std::istringstream lines(list.out);
        for (std::string line; std::getline(lines, line);)
            if (line.find("  0x8000  ") != std::string::npos)
                names.push_back(line.substr(line.rfind("  ") + 2));
        EXPECT_EQ(names, c.members) << c.options << list.out;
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
    options.newSession = true;
    options.workingDir = dir;
    for (const Case& c : cases) {
        const std::string args = test_support::describe(c.args);
        fs::remove(out);
        const Result r = megadata(c.args, options);
        EXPECT_EQ(r.status, c.status) << args << r.err;
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << args << r.err;
        EXPECT_EQ(fs::exists(out), c.status == 0) << args;
        EXPECT_FALSE(fs::exists(dir / "-")) << args;
    }
    EXPECT_EQ(megadata({"pack", "-q", "-o", out, root}).out, "");
    EXPECT_EQ(megadata({"test", out, "-pSecret"}).status, 0);
    ASSERT_EQ(megadata({"pack", "-pSecret", "-o", out, root}).status, 0);
    EXPECT_NE(megadata({"test", out, "--password=wrong"}).out.find("FAIL a.txt: wrong password or damaged data"),
              std::string::npos);
}

} // namespace

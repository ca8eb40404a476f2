// `megadata pack` as its users run it.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <regex>

#include "tests/packer/test_corpus.h"

namespace fs = std::filesystem;

namespace {

struct Result {
    int status = -1;
    std::string out, err;
};

Result megadata(const std::string& args, const fs::path& dir)
{
    const fs::path errFile = dir / "stderr.txt";
    Result r;
    FILE* pipe = popen((std::string(MEGADATA_PATH) + " " + args + " 2>'" + errFile.string() + "'").c_str(), "r");
    if (!pipe)
        return r;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        r.out.append(buffer.data(), n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(errFile);
    r.err.assign(std::istreambuf_iterator<char>(in), {});
    return r;
}

std::vector<uint8_t> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(PackCommand, HelpDescribesTheVerb)
{
    const fs::path dir = freshTestDir("cmd_help");
    const Result top = megadata("--help", dir);
    EXPECT_EQ(top.status, 0);
    EXPECT_NE(top.out.find("megadata pack -o ARCHIVE"), std::string::npos) << top.out;
    const Result verb = megadata("pack --help", dir);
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
    const std::string out = " -o '" + (dir / "old.rar").string() + "' ";
    struct Case {
        std::string args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"pack '" + (dir / "a").string() + "'", 2, "no archive given"},
        {"pack" + out, 2, "no folder or file"},
        {"pack -m 9" + out + "'" + (dir / "a").string() + "'", 2, "level from 0 to 5"},
        {"pack --fast" + out + "'" + (dir / "a").string() + "'", 2, "unknown option --fast"},
        {"pack" + out + "'" + (dir / "missing").string() + "'", 1, "cannot find"},
        {"pack" + out + "'" + (dir / "a").string() + "' '" + (dir / "b").string() + "'", 1,
         "would be the same member"},
        {"pack -p " + std::string(256, 'p') + out + "'" + (dir / "a").string() + "'", 2, "longer than 255"},
        {"frobnicate", 2, "unknown verb"},
    };
    for (const Case& c : cases) {
        const Result r = megadata(c.args, dir);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_EQ(readFile(dir / "old.rar").size(), 16u) << c.args;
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
    const Result first = megadata("pack --solid -o '" + archive.string() + "' '" + (dir / "root").string() + "'", dir);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, ""); // short packs show no progress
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

    const Result second = megadata("pack --solid -o '" + archive.string() + "' '" + (dir / "root").string() + "'", dir);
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
    const Result r = megadata("pack -v -o '" + (dir / "x.rar").string() + "' '" + (dir / "root").string() + "'", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(3000 +3000  stored  noise\.jpg)"))) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(audio 4  pic\.tga)"))) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(lz  words\.txt)"))) << r.out;
}

} // namespace

// An independent reader (lsar from Debian's unar package, used as a black box)
// lists and tests every archive the packer writes.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "tests/packer/pack_modes.h"
#include "tests/packer/test_corpus.h"

namespace fs = std::filesystem;

namespace {

struct CommandResult {
    int status = -1;
    std::string output;
};

CommandResult run(const std::string& command)
{
    CommandResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

class LsarCheck : public testing::TestWithParam<PackMode> {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(run("command -v lsar").status, 0) << "lsar is missing: install Debian's unar package (make deps)";
    }
};

TEST_P(LsarCheck, ListsAndTestsEveryMember)
{
    const PackMode& mode = GetParam();
    const fs::path dir = freshTestDir(std::string("lsar_") + mode.name);
    const std::vector<CorpusFile> corpus = makeCorpus();
    writeCorpus(dir / "in", corpus);
    const PackedCorpus packed = packFolder(dir / "in", dir / "out.rar", mode.settings);
    ASSERT_EQ(packed.members.size(), corpus.size());
    for (size_t i = 0; i < packed.members.size(); ++i) {
        if (packed.names[i].ends_with(".tga") && !mode.settings.store) {
            EXPECT_TRUE(packed.members[i].audio) << packed.names[i];
        }
    }

    // Enciphered modes too: lsar deciphers with the password and checks every CRC.
    const std::string archive = quoted(packed.archive.string());
    const std::string password =
        mode.settings.password.empty() ? std::string() : "-p " + quoted(mode.settings.password) + " ";
    const CommandResult test = run("lsar -t " + password + archive);
    EXPECT_EQ(test.status, 0) << test.output;
    EXPECT_NE(test.output.find(std::to_string(corpus.size()) + " passed, 0 failed."), std::string::npos)
        << test.output;
    // Sizes as lsar reads them from the headers.
    const CommandResult listing = run("lsar -j " + password + archive);
    for (const CorpusFile& file : corpus)
        EXPECT_NE(listing.output.find("\"XADFileSize\": " + std::to_string(file.bytes.size()) + ","),
                  std::string::npos)
            << file.name;
}

INSTANTIATE_TEST_SUITE_P(Modes, LsarCheck, testing::ValuesIn(allPackModes()),
                         [](const testing::TestParamInfo<PackMode>& info) { return std::string(info.param.name); });

// Members in solid archives whose neighbours switch between audio mode, LZ
// and stored, so tables and modes change across member boundaries.
TEST(LsarCheckSolid, ModeChangesAcrossMembers)
{
    const fs::path dir = freshTestDir("lsar_solid_switch");
    std::vector<CorpusFile> files = makeModeSwitchCorpus();
    files.push_back({"g.empty", {}});
    writeCorpus(dir / "in", files);
    PackSettings settings;
    settings.solid = true;
    const PackedCorpus packed = packFolder(dir / "in", dir / "out.rar", settings);
    ASSERT_EQ(packed.members.size(), 7u);
    EXPECT_EQ(packed.names[0], "g.empty"); // empty members go first
    EXPECT_TRUE(packed.members[1].audio);
    EXPECT_FALSE(packed.members[2].audio || packed.members[2].stored);
    EXPECT_FALSE(packed.members[3].stored); // solid streams store nothing
    EXPECT_EQ(packed.members[3].flags & archive_format::kMemberSolid, archive_format::kMemberSolid);
    EXPECT_TRUE(packed.members[4].audio);
    const CommandResult test = run("lsar -t " + quoted(packed.archive.string()));
    EXPECT_EQ(test.status, 0) << test.output;
    EXPECT_NE(test.output.find("7 passed, 0 failed."), std::string::npos) << test.output;
}

// unar extracts what the packer wrote into the same tree, folders and all:
// names stored with the wrong separator come out as flat files.
TEST(UnarCheck, ExtractsTheTreeWithItsFolders)
{
    ASSERT_EQ(run("command -v unar").status, 0) << "unar is missing: install Debian's unar package (make deps)";
    const fs::path dir = freshTestDir("unar_tree");
    std::vector<CorpusFile> corpus = makeCorpus();
    corpus.push_back({"deep/er/still/leaf.txt", makeText(500, 9)});
    writeCorpus(dir / "in", corpus);
    PackSettings settings;
    settings.solid = true;
    const PackedCorpus packed = packFolder(dir / "in", dir / "out.rar", settings);
    const CommandResult unar = run("unar -q -D -o " + quoted((dir / "out").string()) + " " + quoted(packed.archive.string()));
    ASSERT_EQ(unar.status, 0) << unar.output;

    auto tree = [](const fs::path& root) {
        std::map<std::string, std::string> entries; // relative path -> bytes, or "<dir>"
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
            const std::string name = e.path().lexically_relative(root).generic_string();
            if (e.is_directory()) {
                entries[name] = "<dir>";
            } else {
                std::ifstream in(e.path(), std::ios::binary);
                entries[name].assign(std::istreambuf_iterator<char>(in), {});
            }
        }
        return entries;
    };
    const auto expected = tree(dir / "in"), got = tree(dir / "out");
    EXPECT_EQ(got.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
        const auto it = got.find(name);
        ASSERT_NE(it, got.end()) << name << " is missing from unar's tree";
        EXPECT_TRUE(it->second == bytes) << name;
    }
}

} // namespace

// An independent reader (lsar from Debian's unar package, used as a black box)
// lists and tests every archive the packer writes.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "tests/packer/pack_modes.h"
#include "tests/packer/test_corpus.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Standard error joins the output, so a failure shows all the reader said.
test_support::CommandResult run(const std::vector<std::string>& argv)
{
    test_support::RunOptions options;
    options.mergeStderr = true;
    return test_support::runProgram(argv, options);
}

class LsarCheck : public testing::TestWithParam<PackMode> {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_FALSE(test_support::findProgram("lsar").empty())
            << "lsar is missing: install Debian's unar package (make deps)";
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
    std::vector<std::string> password;
    if (!mode.settings.password.empty())
        password = {"-p", mode.settings.password};
    auto lsar = [&](const char* option) {
        std::vector<std::string> argv = {"lsar", option};
        argv.insert(argv.end(), password.begin(), password.end());
        argv.push_back(packed.archive.string());
        return run(argv);
    };
    const test_support::CommandResult test = lsar("-t");
    EXPECT_EQ(test.status, 0) << test.out;
    EXPECT_NE(test.out.find(std::to_string(corpus.size()) + " passed, 0 failed."), std::string::npos) << test.out;
    // Sizes as lsar reads them from the headers.
    const test_support::CommandResult listing = lsar("-j");
    for (const CorpusFile& file : corpus)
        EXPECT_NE(listing.out.find("\"XADFileSize\": " + std::to_string(file.bytes.size()) + ","), std::string::npos)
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
    const test_support::CommandResult test = run({"lsar", "-t", packed.archive.string()});
    EXPECT_EQ(test.status, 0) << test.out;
    EXPECT_NE(test.out.find("7 passed, 0 failed."), std::string::npos) << test.out;
}

// unar extracts what the packer wrote into the same tree, folders and all:
// names stored with the wrong separator come out as flat files.
TEST(UnarCheck, ExtractsTheTreeWithItsFolders)
{
    ASSERT_FALSE(test_support::findProgram("unar").empty())
        << "unar is missing: install Debian's unar package (make deps)";
    const fs::path dir = freshTestDir("unar_tree");
    std::vector<CorpusFile> corpus = makeCorpus();
    corpus.push_back({"deep/er/still/leaf.txt", makeText(500, 9)});
    writeCorpus(dir / "in", corpus);
    PackSettings settings;
    settings.solid = true;
    const PackedCorpus packed = packFolder(dir / "in", dir / "out.rar", settings);
    const test_support::CommandResult unar =
        run({"unar", "-q", "-D", "-o", (dir / "out").string(), packed.archive.string()});
    ASSERT_EQ(unar.status, 0) << unar.out;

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

// megadata list, test and extract as their users run them, on archives built
// in the test.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/archive/support/archive_fixture.h"

using namespace fixture;
namespace fs = std::filesystem;

namespace {

class MegadataTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("megadata_tool_test_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    struct Result {
        int status = -1;
        std::string out, err;
    };
    // Runs in the test folder, with the reader's log there too.
    Result run(const std::string& args)
    {
        std::string errFile = (dir_ / "stderr.txt").string();
        std::string command = "cd '" + dir_.string() + "' && TMPDIR='" + dir_.string() + "' " + MEGADATA_PATH + " " +
                              args + " 2>'" + errFile + "'";
        Result r;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return r;
        std::array<char, 4096> buffer;
        size_t n;
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            r.out.append(buffer.data(), n);
        int status = pclose(pipe);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = readTextFile(errFile);
        return r;
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

Bytes bytesOf(const char* s)
{
    return Bytes(s, s + std::strlen(s));
}

TEST_F(MegadataTool, ListShowsEveryMemberAsStored)
{
    TestEncoder encoder;
    Bytes text = sampleText(5000, 1);
    ArchiveBuilder archive(archive_format::kMainSolid);
    archive.add(compressed("data\\intro.txt", text, encoder))
        .add(stored("3ds/torus.3ds", bytesOf("mesh")))
        .block(archive_format::kSubBlock, archive_format::kHasAddedData, 32, Bytes(5));
    archive.writeTo(path("a.rar"));
    Result r = run("list a.rar");
    EXPECT_EQ(r.status, 0) << r.err;
    const Bytes& packed = compressed("x", text, *std::make_unique<TestEncoder>()).packed;
    char line[200];
    std::snprintf(line, sizeof line, "%10zu %10u  0x33     20  0x8000  data\\intro.txt\n", packed.size(), 5000u);
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("         4          4  0x30     20  0x8000  3ds/torus.3ds\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(sub-block 0x77"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2 members, "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(", solid\n"), std::string::npos) << r.out;

    writeFile(path("not.rar"), bytesOf("PK\3\4 not an archive"));
    EXPECT_EQ(run("list not.rar").status, 1);
    EXPECT_EQ(run("list missing.rar").status, 1);
}

TEST_F(MegadataTool, TestReportsEachMemberAndFailsOnADamagedOne)
{
    Member damaged = stored("data/bad.jpg", bytesOf("bytes"));
    damaged.fixCrc = false;
    damaged.fileCrc = 7;
    Member secret = stored("secret.bin", bytesOf("enciphered"));
    encipher(secret, "pw");
    TestEncoder encoder;
    ArchiveBuilder()
        .add(stored("data/good.jpg", bytesOf("fine")))
        .add(damaged)
        .add(compressed("data\\packed.txt", sampleText(3000, 2), encoder))
        .add(secret)
        .writeTo(path("a.rar"));

    Result r = run("test a.rar");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "OK   data/good.jpg\nFAIL data/bad.jpg\nOK   data\\packed.txt\nFAIL secret.bin\n2 passed, 2 failed\n");
    EXPECT_NE(r.err.find(path("debug_unrar.txt")), std::string::npos) << r.err;
    EXPECT_NE(readTextFile(path("debug_unrar.txt")).find("CRC32 error"), std::string::npos);

    r = run("test a.rar -p pw");
    EXPECT_NE(r.out.find("OK   secret.bin\n"), std::string::npos) << r.out;

    ArchiveBuilder().add(stored("only.bin", bytesOf("1"))).writeTo(path("b.rar"));
    r = run("test b.rar");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "OK   only.bin\n1 passed, 0 failed\n");
}

TEST_F(MegadataTool, ExtractWritesTheMembersBytes)
{
    TestEncoder encoder;
    Bytes text = sampleText(70000, 3);
    ArchiveBuilder()
        .add(compressed("DATA\\Story.TXT", text, encoder))
        .add(stored("3ds/torus.3ds", bytesOf("mesh bytes")))
        .writeTo(path("a.rar"));

    Result r = run("extract a.rar data/story.txt -o out.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readTextFile(path("out.txt")), std::string(text.begin(), text.end()));
    EXPECT_NE(r.out.find("70000 bytes"), std::string::npos);

    EXPECT_EQ(run("extract a.rar 3ds/torus.3ds").status, 0);
    EXPECT_EQ(readTextFile(path("torus.3ds")), "mesh bytes") << "default: the name's last part";

    r = run("extract a.rar 3DS\\\\TORUS.3DS -o -");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "mesh bytes");

    r = run("extract a.rar nothing.bin -o x");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(path("x")));
}

TEST_F(MegadataTool, HelpAndWrongCalls)
{
    struct Case {
        const char* args;
        int status;
        const char* inOut;
    };
    const Case cases[] = {
        {"--help", 0, "megadata list ARCHIVE"},
        {"list --help", 0, "usage: megadata list ARCHIVE"},
        {"test --help", 0, "usage: megadata test ARCHIVE [-p PASSWORD]"},
        {"extract --help", 0, "usage: megadata extract ARCHIVE MEMBER [-o FILE] [-p PASSWORD]"},
        {"list", 2, ""},
        {"test a.rar b.rar", 2, ""},
        {"extract a.rar", 2, ""},
        {"extract a.rar m -o", 2, ""},
        {"test a.rar --bogus", 2, ""},
    };
    for (const Case& c : cases) {
        Result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.out.find(c.inOut), std::string::npos) << c.args << "\n" << r.out;
        if (c.status == 2) {
            EXPECT_NE(r.err.find("--help"), std::string::npos) << c.args << ": " << r.err;
        }
    }
}

} // namespace

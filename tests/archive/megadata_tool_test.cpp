// megadata list, test and extract as their users run them, on archives built
// in the test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "archive/crc32.h"
#include "tests/archive/support/archive_fixture.h"
#include "tests/support/test_support.h"

using namespace fixture;
namespace fs = std::filesystem;

namespace {

// Each test gets its own folder, named from the process id and the test name, so runs of different
// tests never share files. TearDown removes the folder with everything the tool wrote there.
class MegadataTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("megadata_tool_test_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    using Result = test_support::CommandResult;
    // Runs in the test folder, with the reader's log there too.
    Result run(std::vector<std::string> args, test_support::RunOptions options = {})
    {
        // The tool's path is prepended, so callers pass only the verb and its arguments.
        args.insert(args.begin(), MEGADATA_PATH);
        // Relative archive and output names in the tests resolve inside the test folder.
        options.workingDir = dir_;
        // Pointing TMPDIR at the test folder keeps anything the tool puts in the temporary
        // directory under TearDown's removal.
        options.environment.push_back("TMPDIR=" + dir_.string());
        return test_support::runProgram(args, options);
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

// The copy stops at the first NUL. A name or payload with an embedded zero must be built as a
// std::string with an explicit length instead.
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
    Result r = run({"list", "a.rar"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The member is compressed again with a fresh encoder to learn its packed size. This assumes a
    // new encoder produces the same bytes as the first member did.
    const Bytes& packed = compressed("x", text, *std::make_unique<TestEncoder>()).packed;
    char line[200];
    // Packed and unpacked sizes are right-aligned in ten columns, then the other header fields,
    // then the name exactly as stored, backslash included.
    std::snprintf(line, sizeof line, "%10zu %10u  0x33     20  0x8000  data\\intro.txt\n", packed.size(), 5000u);
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
    // "mesh" is stored, not compressed, so its packed and unpacked sizes are both 4.
    EXPECT_NE(r.out.find("         4          4  0x30     20  0x8000  3ds/torus.3ds\n"), std::string::npos) << r.out;
    // The sub-block appears in the listing but is not counted, so the summary still says 2
    // members.
    EXPECT_NE(r.out.find("(sub-block 0x77"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2 members, "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(", solid\n"), std::string::npos) << r.out;

    // Bytes of another format and a file that does not exist both end with status 1.
    writeFile(path("not.rar"), bytesOf("PK\3\4 not an archive"));
    EXPECT_EQ(run({"list", "not.rar"}).status, 1);
    EXPECT_EQ(run({"list", "missing.rar"}).status, 1);
}

TEST_F(MegadataTool, TestReportsEachMemberAndWhyItFailed)
{
    Member damaged = stored("data/bad.jpg", bytesOf("bytes"));
    // With fixCrc off, the builder keeps the CRC of 7 instead of computing the real one, so the
    // member's data fails its check.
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
        .add(stored("DATA/GOOD.JPG", bytesOf("shadowed")))
        .writeTo(path("a.rar"));

    Result r = run({"test", "a.rar"});
    EXPECT_EQ(r.status, 1);
    // The stored names "DATA/GOOD.JPG" and "data/good.jpg" differ only in case, and the later one
    // is reported as shadowed. The output keeps the order of the archive.
    EXPECT_EQ(r.out, "OK   data/good.jpg\n"
                     "FAIL data/bad.jpg: damaged data (its CRC-32 does not match)\n"
                     "OK   data\\packed.txt\n"
                     "FAIL secret.bin: enciphered: give the password (-p)\n"
                     "FAIL DATA/GOOD.JPG: an earlier member has the same name: the show never finds this one\n"
                     "2 passed, 3 failed\n");
    // The three spellings of a password option must all reach the reader. A wrong password is
    // reported differently from a missing one.
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"-p", "nope"}, {"-pnope"}, {"--password=nope"}}) {
        std::vector<std::string> args = {"test", "a.rar"};
        args.insert(args.end(), wrong.begin(), wrong.end());
        r = run(args);
        EXPECT_NE(r.out.find("FAIL secret.bin: wrong password or damaged data\n"), std::string::npos)
            << test_support::describe(wrong) << r.out;
    }
    // -q drops the OK lines but keeps every FAIL line and the summary. With the right password
    // secret.bin passes, which turns the count into 3 passed, 2 failed.
    r = run({"test", "a.rar", "-p", "pw", "-q"});
    EXPECT_EQ(r.out, "FAIL data/bad.jpg: damaged data (its CRC-32 does not match)\n"
                     "FAIL DATA/GOOD.JPG: an earlier member has the same name: the show never finds this one\n"
                     "3 passed, 2 failed\n");

    ArchiveBuilder().add(stored("only.bin", bytesOf("1"))).writeTo(path("b.rar"));
    r = run({"test", "b.rar"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "OK   only.bin\n1 passed, 0 failed\n");
    // When every member passes, -q prints nothing at all. Options are accepted before the archive
    // name too.
    r = run({"test", "-q", "b.rar"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

// Every byte of the file is accounted for: a damaged or cut archive fails
// list and test with a reason, where the show's walk just ends.
TEST_F(MegadataTool, DamagedArchivesFailListAndTestWithAReason)
{
    TestEncoder encoder;
    ArchiveBuilder good(archive_format::kMainSolid);
    good.add(compressed("data\\one.txt", sampleText(4000, 1), encoder))
        .add(compressed("data\\two.txt", sampleText(4000, 2), encoder, true))
        .add(compressed("data\\three.txt", sampleText(4000, 3), encoder, true));
    const Bytes bytes = good.bytes();
    const size_t first = 20;                                         // marker and main header
    // The second header starts after the first header (32 bytes plus the 12-byte name
    // "data\\one.txt") and the first member's data. The data size is read little-endian from bytes
    // 7 to 9 of the first header, which is enough while the packed text stays under 16 MiB.
    const size_t second = first + 32 + 12 + (bytes[first + 7] | bytes[first + 8] << 8 | bytes[first + 9] << 16);
    auto cut = [&](size_t n) { return Bytes(bytes.begin(), bytes.begin() + n); };
    auto flip = [&](size_t at, uint8_t mask) {
        Bytes b = bytes;
        b[at] ^= mask;
        return b;
    };
    // The first member's packed size made huge, its header check made right again.
    Bytes huge = bytes;
    // Bytes 7 to 10 become F0 FF FF FF, which is 0xFFFFFFF0 little-endian.
    huge[first + 7] = 0xF0, huge[first + 8] = huge[first + 9] = huge[first + 10] = 0xFF;
    // The header check is the low 16 bits of the CRC over the header after its own two check
    // bytes. Recomputing it leaves the impossible size as the only fault.
    const uint32_t crc = ~crc32Update(0xFFFFFFFFu, huge.data() + first + 2, 32 + 12 - 2);
    huge[first] = uint8_t(crc), huge[first + 1] = uint8_t(crc >> 8);
    Bytes trailing = bytes;
    trailing.insert(trailing.end(), {1, 2, 3});

    struct Case {
        const char* what;
        Bytes file;
        const char* reason;
        const char* summary; // test's last line on stdout; "": nothing on stdout
    };
    const Case cases[] = {
        {"cut after the main header", cut(20), "holds no members", "0 passed, 0 failed\n"},
        {"cut inside the second header", cut(second + 20), "a block header runs past the end of the file at offset",
         "1 passed, 0 failed, and the archive is damaged\n"},
        {"cut inside the second member's data", cut(second + 50), "runs past the end of the file",
         "1 passed, 0 failed, and the archive is damaged\n"},
        {"a main header byte flipped", flip(10, 0xFF), "the main header fails its check", ""},
        {"a bit of the second name flipped", flip(second + 33, 0x01),
         "the header of member 2 at offset", "1 passed, 0 failed, and the archive is damaged\n"},
        {"a packed size of 0xFFFFFFF0", huge, "the data of data\\one.txt at offset 20 runs past the end",
         "0 passed, 0 failed, and the archive is damaged\n"},
        {"bytes after the last block", trailing, "a block header is cut short by the end of the file",
         "3 passed, 0 failed, and the archive is damaged\n"},
        {"not an archive", bytesOf("PK\3\4 not an archive"), "not an archive of this format", ""},
    };
    for (const Case& c : cases) {
        writeFile(path("x.rar"), c.file);
        for (const char* verb : {"list", "test"}) {
            // A file of just the marker and main header lists as an empty archive with status 0,
            // so only test is expected to fail on it.
            if (c.file.size() == 20 && !std::strcmp(verb, "list"))
                continue; // an empty archive lists as one
            const Result r = run({verb, "x.rar"});
            EXPECT_EQ(r.status, 1) << c.what << ": " << verb;
            EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.what << ": " << verb << ": " << r.err;
            // Each failure must be explained in exactly one line on stderr.
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
        }
        const Result t = run({"test", "x.rar"});
        // The search for a newline starts one character before the end, which skips the final
        // newline and finds the start of the last line. Output shorter than two characters is
        // taken whole, so an empty stdout compares equal to the "" summary.
        const size_t lastLine = t.out.size() < 2 ? std::string::npos : t.out.rfind('\n', t.out.size() - 2);
        const std::string last = lastLine == std::string::npos ? t.out : t.out.substr(lastLine + 1);
        EXPECT_EQ(last, c.summary) << c.what << ": " << t.out;
    }

    // Standard input is walked when it is a file; input that cannot be walked
    // (it needs to seek) is refused with a reason.
    good.writeTo(path("a.rar"));
    test_support::RunOptions fromFile;
    fromFile.inputFile = path("a.rar");
    // A redirected regular file can be walked because it can seek. A pipe with the same bytes is
    // refused.
    const Result redirected = run({"test", "/dev/stdin"}, fromFile);
    EXPECT_EQ(redirected.status, 0) << redirected.err;
    EXPECT_NE(redirected.out.find("3 passed, 0 failed\n"), std::string::npos) << redirected.out;
    test_support::RunOptions fromPipe;
    fromPipe.inputBytes = readTextFile(path("a.rar"));
    const Result piped = run({"list", "/dev/stdin"}, fromPipe);
    EXPECT_EQ(piped.status, 1);
    EXPECT_NE(piped.err.find("megadata list: /dev/stdin: not a regular file"), std::string::npos) << piped.err;
    // The archive itself is fine, so the pipe failure comes only from how it was read.
    EXPECT_EQ(run({"test", "a.rar"}).status, 0);
}

TEST_F(MegadataTool, ExtractWritesTheWholeTreeOrTheMembersNamed)
{
    TestEncoder encoder;
    Bytes text = sampleText(70000, 3);
    ArchiveBuilder(archive_format::kMainSolid)
        .add(compressed("DATA\\Story.TXT", text, encoder))
        .add(stored("3ds/torus.3ds", bytesOf("mesh bytes")))
        .add(compressed("deep\\er\\leaf.txt", sampleText(500, 4), encoder, true))
        .writeTo(path("a.rar"));

    // Backslashes in member names become folders, and case is kept as stored.
    Result r = run({"extract", "a.rar", "-o", "out"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readTextFile(path("out/DATA/Story.TXT")), std::string(text.begin(), text.end()));
    EXPECT_EQ(readTextFile(path("out/3ds/torus.3ds")), "mesh bytes");
    EXPECT_TRUE(fs::is_regular_file(path("out/deep/er/leaf.txt")));
    EXPECT_NE(r.out.find("3 extracted, 0 failed\n"), std::string::npos) << r.out;

    // Nothing is overwritten without -f; one line per refusal, the rest goes on.
    writeFile(path("out/3ds/torus.3ds"), bytesOf("mine"));
    fs::remove(path("out/DATA/Story.TXT"));
    // -oout is the same option as -o out. The existing file is refused while the missing one is
    // written again, and the refusal alone makes the status 1.
    r = run({"extract", "a.rar", "-oout"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("3ds/torus.3ds: out/3ds/torus.3ds exists (-f overwrites it)\n"), std::string::npos) << r.err;
    EXPECT_EQ(readTextFile(path("out/3ds/torus.3ds")), "mine");
    EXPECT_EQ(readTextFile(path("out/DATA/Story.TXT")).size(), 70000u);
    // The member is matched by name ignoring case and slash direction, and -f allows the
    // overwrite.
    r = run({"extract", "-f", "--output=out", "a.rar", "3DS\\TORUS.3DS"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readTextFile(path("out/3ds/torus.3ds")), "mesh bytes");

    // Into the current folder by default; "-" is standard output.
    EXPECT_EQ(run({"extract", "a.rar", "data/story.txt", "-q"}).out, "");
    EXPECT_EQ(readTextFile(path("DATA/Story.TXT")).size(), 70000u);
    // With -o -, the named members' bytes go to stdout one after another, in the order they were
    // named.
    r = run({"extract", "a.rar", "3ds/torus.3ds", "deep/er/leaf.txt", "-o", "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    const Bytes leaf = sampleText(500, 4);
    EXPECT_EQ(r.out, "mesh bytes" + std::string(leaf.begin(), leaf.end()));

    // The output folder is left holding nothing when no member matches.
    r = run({"extract", "a.rar", "nothing.bin", "-o", "x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("nothing.bin: no such member in a.rar"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(path("x")));
}

TEST_F(MegadataTool, ExtractRefusesNamesThatLeaveTheFolder)
{
    // Parent steps with either slash, absolute paths and drive letters, with or without a
    // separator, are all refused.
    const char* refused[] = {"../escape.txt", "a/../../escape.txt", "..\\escape.txt", "/tmp/abs.txt",
                             "\\abs.txt",     "C:\\drive.txt",       "c:drive.txt"};
    ArchiveBuilder archive;
    archive.add(stored("first.txt", bytesOf("1")));
    for (const char* name : refused)
        archive.add(stored(name, bytesOf("bad")));
    // A "." component is dropped, so this lands at sub/last.txt inside the output folder.
    archive.add(stored("sub\\.\\last.txt", bytesOf("2"))).writeTo(path("a.rar"));
    fs::create_directories(path("in/out"));

    const Result r = run({"extract", "a.rar", "-o", "in/out"});
    EXPECT_EQ(r.status, 1);
    for (const char* name : refused)
        EXPECT_NE(r.err.find(std::string("megadata extract: ") + name + ": refused: "), std::string::npos)
            << name << "\n" << r.err;
    // stderr holds one line per refused name and nothing more.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), long(std::size(refused))) << r.err;
    EXPECT_EQ(readTextFile(path("in/out/first.txt")), "1");
    EXPECT_EQ(readTextFile(path("in/out/sub/last.txt")), "2");
    // Nothing landed anywhere else under the test folder.
    size_t files = 0;
    // Apart from the archive and the tool's stderr log, only the two allowed members may exist
    // anywhere under the test folder.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir_))
        files += e.is_regular_file() && e.path().filename() != "a.rar" && e.path().filename() != "stderr.txt";
    EXPECT_EQ(files, 2u);
    // A /tmp/abs.txt may already exist from elsewhere. Only one holding this member's bytes would
    // show that the member escaped.
    EXPECT_FALSE(fs::exists("/tmp/abs.txt") && readTextFile("/tmp/abs.txt") == "bad");
}

// A write that fails part way (here a file size limit) leaves no partial file.
TEST_F(MegadataTool, ExtractLeavesNoPartialFileWhenAWriteFails)
{
    ArchiveBuilder().add(stored("small.txt", bytesOf("fits"))).add(stored("big.bin", sampleImage(200000, 1)))
        .writeTo(path("a.rar"));
    fs::create_directories(path("out"));
    // A first full extraction leaves a complete big.bin that the limited run then tries to
    // replace.
    ASSERT_EQ(run({"extract", "a.rar", "-o", "out"}).status, 0);
    test_support::RunOptions limited;
    // The 100 KiB limit lets small.txt through but stops the 200000-byte big.bin part way.
    limited.fileSizeLimit = 100 * 1024;
    const Result r = run({"extract", "a.rar", "-f", "-o", "out"}, limited);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("big.bin: cannot write out/big.bin: File too large"), std::string::npos) << r.err;
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(path("out")))
        names.push_back(e.path().filename().string());
    // Only the two finished files remain. The replacement is written beside the target, and
    // nothing of it survives the failure.
    EXPECT_EQ(names.size(), 2u) << "no temporary file left";
    EXPECT_EQ(fs::file_size(path("out/big.bin")), 200000u) << "the earlier whole file stays";
}

// Archives that other archivers write and the tools used to refuse or misread.
TEST_F(MegadataTool, CommentsAndLargeSizeHeadersAreRead)
{
    Member large = stored("big\\name.txt", bytesOf("large-size header"));
    large.largeSizes = true;
    Member huge = stored("huge.bin", bytesOf("x"));
    huge.largeSizes = true;
    // The high word of the unpacked size is 1, which puts the size above 4 GiB.
    huge.highUnpacked = 1;
    struct Case {
        const char* what;
        Bytes archive;
        const char* listed; // in list's output (status 0)
        const char* tested; // test's whole output
    };
    const Case cases[] = {
        {"a stored comment", ArchiveBuilder::withComment("made by hand\r\nline \x1b[2J two").add(stored("a.txt", bytesOf("a"))).bytes(),
         "1 members, 1 bytes packed, 1 bytes unpacked\nthe archive has a comment:\n  made by hand\n  line ?[2J two\n",
         "OK   a.txt\n1 passed, 0 failed\n"},
        {"a compressed comment", ArchiveBuilder::withComment("packed", false, archive_format::kMainSolid).add(stored("a.txt", bytesOf("a"))).bytes(),
         ", solid\nthe archive has a comment (compressed: not shown)\n", "OK   a.txt\n1 passed, 0 failed\n"},
        {"64-bit sizes", ArchiveBuilder().add(large).add(stored("after.txt", bytesOf("after"))).bytes(),
         "  big\\name.txt\n",
         "FAIL big\\name.txt: its header has 64-bit sizes (flag 0x0100), which the show's reader does not read: "
         "it never finds this member\nOK   after.txt\n1 passed, 1 failed\n"},
        {"64-bit sizes over 4 GiB", ArchiveBuilder().add(huge).bytes(), "  huge.bin\n",
         "FAIL huge.bin: 64-bit sizes (header flag 0x0100) of more than 4 GiB, which the reader refuses\n"
         "0 passed, 1 failed\n"},
    };
    for (const Case& c : cases) {
        writeFile(path("x.rar"), c.archive);
        const Result list = run({"list", "x.rar"});
        EXPECT_EQ(list.status, 0) << c.what << ": " << list.err;
        EXPECT_NE(list.out.find(c.listed), std::string::npos) << c.what << ":\n" << list.out;
        EXPECT_EQ(run({"test", "x.rar"}).out, c.tested) << c.what;
    }
    // The member behind a large-size header comes out whole under its name.
    writeFile(path("x.rar"), ArchiveBuilder().add(large).bytes());
    const Result r = run({"extract", "x.rar", "-o", "out"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readTextFile(path("out/big/name.txt")), "large-size header");
}

// Members made on Unix: the kind from the folder flags and the mode, the
// permission bits from the mode (never set-id bits), less the umask.
TEST_F(MegadataTool, UnixMembersKeepTheirKindAndPermissions)
{
    // Members default to a Unix host, where attributes carry a full mode with its type bits.
    auto unix = [](const std::string& name, uint32_t mode, const char* data = "") {
        Member m = stored(name, bytesOf(data));
        m.attributes = mode;
        return m;
    };
    // MS-DOS members take their folder kind from attribute 0x10 instead.
    auto dos = [](const std::string& name, uint32_t attributes) {
        Member m = stored(name, {});
        m.hostSystem = archive_format::kHostMsDos;
        m.attributes = attributes;
        return m;
    };
    Member folder = unix("dir", 040755);
    folder.flags |= archive_format::kMemberFolderMask;
    Member flaggedOnly = unix("flagged", 0);
    flaggedOnly.flags |= archive_format::kMemberFolderMask;
    struct Case {
        Member member;
        bool folder;
        int mode; // after umask 022; -1: not checked
    };
    // Expected modes are the archived permissions with 022 cleared: 0664 becomes 0644, 06775 loses
    // its set-id bits and becomes 0755, and a member with no type bits gets 0666 less 022, which
    // is 0644.
    const Case cases[] = {
        {unix("empty.txt", 0100664), false, 0644}, // 0x10 set: group write, not a folder
        {folder, true, 0755},
        {unix("dir/inner.txt", 0100600, "in"), false, 0600},
        {unix("tool", 0106775, "#!"), false, 0755}, // set-id bits dropped
        {unix("locked", 040555), true, 0555},       // given once its entries are in
        {unix("locked/x.txt", 0100444, "x"), false, 0444},
        {flaggedOnly, true, -1},
        {unix("odd", 0x20, "no type bits"), false, 0644}, // not a mode: as a new file
        {dos("dosdir", 0x10), true, -1},
        {dos("dos.txt", 0x20), false, 0644},
    };
    ArchiveBuilder archive;
    for (const Case& c : cases)
        archive.add(c.member);
    archive.writeTo(path("a.rar"));
    test_support::RunOptions umask022;
    umask022.umask = 022;
    const Result r = run({"extract", "a.rar", "-o", "out"}, umask022);
    EXPECT_EQ(r.status, 0) << r.err;
    for (const Case& c : cases) {
        const fs::path p = dir_ / "out" / c.member.name;
        EXPECT_EQ(fs::is_directory(p), c.folder) << c.member.name;
        EXPECT_EQ(fs::is_regular_file(p), !c.folder) << c.member.name;
        struct stat st = {};
        ::stat(p.c_str(), &st);
        if (c.mode >= 0) {
            EXPECT_EQ(int(st.st_mode & 07777), c.mode) << c.member.name;
        }
    }
    EXPECT_EQ(readTextFile(path("out/locked/x.txt")), "x");
    // Write permission is given back to the 0555 folder so that TearDown can remove its contents.
    fs::permissions(path("out/locked"), fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(run({"test", "a.rar", "-q"}).status, 0);
}

// The show compares names up to a NUL byte and reads the first that matches:
// test names the members it can never reach, extract NAME gives the one it reads.
TEST_F(MegadataTool, NamesTheShowCannotReachAndTheOneItReads)
{
    // The 17-byte name holds a NUL after "data/x.tga", so a comparison that stops at the NUL sees
    // the same name as the second member.
    ArchiveBuilder()
        .add(stored(std::string("data/x.tga\0hidden", 17), bytesOf("first")))
        .add(stored("data/x.tga", bytesOf("second")))
        .add(stored("other.bin", bytesOf("o")))
        .writeTo(path("nul.rar"));
    ArchiveBuilder()
        .add(stored("data/x.tga", bytesOf("one")))
        .add(stored("DATA\\X.TGA", bytesOf("two")))
        .writeTo(path("twice.rar"));

    Result r = run({"test", "nul.rar"});
    // The NUL is printed as '?'. The second member fails because a comparison up to the NUL finds
    // the first one.
    EXPECT_EQ(r.out, "OK   data/x.tga?hidden\n"
                     "FAIL data/x.tga: an earlier member has the same name up to a NUL byte: the show never finds "
                     "this one\n"
                     "OK   other.bin\n"
                     "2 passed, 1 failed\n");
    struct Case {
        std::vector<std::string> args;
        const char* bytes;
    };
    // Each case asks for a name and expects the bytes of the first member that matches it,
    // ignoring case and slash direction. When one call asks for two spellings of the same member,
    // its bytes come out only once.
    const Case cases[] = {{{"nul.rar", "data/x.tga"}, "first"},
                          {{"twice.rar", "data/x.tga"}, "one"},
                          {{"twice.rar", "data\\x.tga", "DATA/X.TGA"}, "one"}};
    for (const Case& c : cases) {
        std::vector<std::string> args = {"extract"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-o", "-"});
        r = run(args);
        EXPECT_EQ(r.status, 0) << test_support::describe(args) << r.err;
        EXPECT_EQ(r.out, c.bytes) << test_support::describe(args);
    }

    // As files: the NUL name cannot be one, said in one sentence.
    r = run({"extract", "nul.rar", "-o", "out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "megadata extract: data/x.tga?hidden: refused: its name holds a NUL byte, which no file name "
                     "can hold\n");
    EXPECT_EQ(readTextFile(path("out/data/x.tga")), "second");
}

// Names are printed in one printable form wherever they go.
TEST_F(MegadataTool, NamesArePrintedPrintable)
{
    ArchiveBuilder().add(stored("evil\x1b]0;title\x07\nname.txt", bytesOf("e"))).writeTo(path("a.rar"));
    for (const std::vector<std::string>& call : std::vector<std::vector<std::string>>{
             {"extract", "a.rar", "-o", "out"}, {"list", "a.rar"}, {"test", "a.rar"}}) {
        const std::string args = test_support::describe(call);
        const Result r = run(call);
        EXPECT_EQ(r.status, 0) << args << r.err;
        EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << args;
        EXPECT_NE(r.out.find("evil?]0;title??name.txt"), std::string::npos) << args << r.out;
    }
}

// Nothing is written through a link or onto anything but a regular file or a
// folder inside the output folder, -f or not: one line, the rest goes on.
TEST_F(MegadataTool, ExtractNeverWritesThroughALink)
{
    struct Case {
        const char* what;
        const char* member;
        std::function<void()> setUp;
        const char* refusal;
    };
    const fs::path out = dir_ / "out", outside = dir_ / "outside";
    // Each case leaves a link, a FIFO or a plain file where the member's path needs to go, inside
    // the output folder or at its end.
    const Case cases[] = {
        {"a link to a folder outside", "link\\evil.txt",
         [&] { fs::create_directory_symlink("../outside", out / "link"); }, "out/link is a symbolic link"},
        {"a link deeper down", "sub/link/evil.txt",
         [&] {
             fs::create_directories(out / "sub");
             fs::create_directory_symlink("../../outside", out / "sub/link");
         },
         "out/sub/link is a symbolic link"},
        {"a link to a file outside", "file.txt",
         [&] { fs::create_symlink("../outside/target.txt", out / "file.txt"); }, "out/file.txt is a symbolic link"},
        {"a dangling link", "dangling.txt", [&] { fs::create_symlink("../outside/none.txt", out / "dangling.txt"); },
         "out/dangling.txt is a symbolic link"},
        {"a FIFO", "fifo", [&] { ::mkfifo((out / "fifo").c_str(), 0600); }, "out/fifo is not a regular file"},
        {"a file where a folder belongs", "plain/evil.txt", [&] { writeFile((out / "plain").string(), bytesOf("p")); },
         "out/plain is not a folder"},
    };
    for (const Case& c : cases) {
        // Both folders are rebuilt and the outside target rewritten, so one case cannot leave
        // anything behind for the next.
        fs::remove_all(out);
        fs::remove_all(outside);
        fs::create_directories(out);
        fs::create_directories(outside);
        writeFile((outside / "target.txt").string(), bytesOf("mine"));
        c.setUp();
        ArchiveBuilder().add(stored(c.member, bytesOf("evil"))).add(stored("fine.txt", bytesOf("ok"))).writeTo(path("a.rar"));
        const Result r = run({"extract", "-f", "a.rar", "-o", "out"});
        EXPECT_EQ(r.status, 1) << c.what;
        // Refusals about links add a clause saying nothing is written through one. The other
        // refusals end at the reason.
        EXPECT_EQ(r.err, std::string("megadata extract: ") + c.member + ": refused: " + c.refusal +
                             (std::strstr(c.refusal, "link") ? ", and nothing is written through one\n" : "\n"))
            << c.what;
        EXPECT_EQ(readTextFile(path("out/fine.txt")), "ok") << c.what;
        std::vector<std::string> outsideFiles;
        for (const fs::directory_entry& e : fs::directory_iterator(outside))
            outsideFiles.push_back(e.path().filename().string());
        // The outside folder must hold only its target file, with its contents unchanged.
        EXPECT_EQ(outsideFiles, std::vector<std::string>{"target.txt"}) << c.what;
        EXPECT_EQ(readTextFile((outside / "target.txt").string()), "mine") << c.what;
    }
}

// A last component of 248 to 255 bytes: the temporary name beside it must fit too.
TEST_F(MegadataTool, ExtractsNamesAsLongAsTheFileSystemTakes)
{
    // 255 bytes is the largest name component on common Linux file systems.
    for (size_t length : {248u, 255u}) {
        const std::string name = "d/" + std::string(length, 'n');
        ArchiveBuilder().add(stored(name, bytesOf("long"))).writeTo(path("a.rar"));
        const Result r = run({"extract", "-f", "a.rar", "-o", "out", "-q"});
        EXPECT_EQ(r.status, 0) << length << r.err;
        EXPECT_EQ(readTextFile(path(("out/" + name).c_str())), "long") << length;
    }
}

// SIGINT, SIGTERM and SIGHUP while a file is being written: the process ends
// by the signal and its temporary file goes with it.
TEST_F(MegadataTool, InterruptedExtractLeavesNoTemporaryFile)
{
    // A 48 MiB member keeps the write going long enough for the signal to arrive during it.
    ArchiveBuilder().add(stored("big.bin", sampleImage(48u << 20, 5))).writeTo(path("big.rar"));
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        // The signal must land while the file is written: tried until it does.
        bool landed = false;
        for (int attempt = 0; attempt < 8 && !landed; ++attempt) {
            fs::remove_all(path("out"));
            fs::create_directories(path("out"));
            const pid_t child = fork();
            // The child sends its output to /dev/null and runs the tool directly. If exec fails,
            // it exits with 127.
            if (child == 0) {
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, 1);
                ::dup2(null, 2);
                ::execl(MEGADATA_PATH, MEGADATA_PATH, "extract", path("big.rar").c_str(), "-o", path("out").c_str(),
                        static_cast<char*>(nullptr));
                ::_exit(127);
            }
            // Until a hidden file shows up in out (or the process is gone).
            bool seen = false;
            // WNOHANG returns 0 while the child still runs, so the folder is polled until a name
            // starting with '.' appears or the child has ended.
            while (!seen && ::waitpid(child, nullptr, WNOHANG) == 0)
                for (const fs::directory_entry& e : fs::directory_iterator(path("out")))
                    seen = seen || e.path().filename().string()[0] == '.';
            int status = 0;
            if (seen) {
                ::kill(child, sig);
                ::waitpid(child, &status, 0);
                // The attempt counts only if the child died from this very signal and no finished
                // big.bin exists.
                landed = WIFSIGNALED(status) && WTERMSIG(status) == sig && !fs::exists(path("out/big.bin"));
            }
            std::vector<std::string> left;
            for (const fs::directory_entry& e : fs::directory_iterator(path("out")))
                if (e.path().filename() != "big.bin")
                    left.push_back(e.path().filename().string());
            // Every attempt, landed or not, must leave nothing but a possible big.bin. A surviving
            // hidden temporary file fails here.
            EXPECT_TRUE(left.empty()) << "signal " << sig << " left " << left[0];
        }
        EXPECT_TRUE(landed) << "signal " << sig << " never landed while the file was written";
    }
}

// Sizes that lie: 200 members that each claim 256 MiB and hold one byte cost
// what the bytes cost, not a buffer of the size claimed each.
TEST_F(MegadataTool, SizesThatLieCostOnlyTheBytesPresent)
{
    // Each of the 200 members claims 256 << 20 = 268435456 bytes but holds one.
    writeFile(path("lies.rar"), lyingSizesArchive(200, 256u << 20));
    test_support::RunOptions limit;
#if !defined(__SANITIZE_ADDRESS__)
    // 200 MB of address space: less than one buffer of the size claimed. (The
    // sanitizer's shadow memory needs more address space than any limit.)
    limit.addressSpaceLimit = 200000LL * 1024;
#endif
    // The tool must go through all members under the limit, reporting each as damaged, instead of
    // dying on an allocation.
    Result r = run({"test", "lies.rar"}, limit);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("FAIL lie0.bin: damaged: its stored data is shorter than its size\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("FAIL lie1.bin: damaged data: only 0 of 268435456 bytes came out\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("0 passed, 200 failed\n"), std::string::npos) << r.out;
    r = run({"extract", "lies.rar", "-o", "out"}, limit);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("0 extracted, 200 failed\n"), std::string::npos) << r.out << r.err;
}

TEST_F(MegadataTool, HelpVersionAndWrongCalls)
{
    ArchiveBuilder().add(stored("only.bin", bytesOf("1"))).writeTo(path("a.rar"));
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* inOut; // in stdout, or in stderr for a failure
    };
    // Help and version succeed with status 0, and misuse exits with 2. The expected text is looked
    // for in stdout on success and in stderr on failure.
    const Case cases[] = {
        {{"--help"}, 0, "megadata list ARCHIVE"},
        {{"--version"}, 0, "megadata 1."},
        {{"list", "--help"}, 0, "usage: megadata list ARCHIVE"},
        {{"test", "--help"}, 0, "usage: megadata test ARCHIVE [-p[PASSWORD]] [-q]"},
        {{"extract", "--help"}, 0, "usage: megadata extract ARCHIVE [MEMBER...] [-o DIR] [-f]"},
        {{"list"}, 2, "give exactly one ARCHIVE"},
        {{"test", "a.rar", "b.rar"}, 2, "give exactly one ARCHIVE"},
        {{"extract"}, 2, "give an ARCHIVE"},
        {{"extract", "a.rar", "m", "-o"}, 2, "-o needs a value"},
        {{"test", "a.rar", "--bogus"}, 2, "unknown option --bogus"},
        {{"extract", "a.rar", "-qf"}, 2, "unknown option -qf"},
        {{"test", "a.rar", "-p", ""}, 2, "an empty password"},
        {{"test", "a.rar", "--password="}, 2, "an empty password"},
        // A session of its own has no terminal to ask on, and the input is /dev/null.
        {{"test", "a.rar", "-p"}, 2, "no terminal to ask the password on"},
        {{"test", "--", "a.rar"}, 0, "1 passed"},
    };
    test_support::RunOptions noTerminal;
    // In a new session there is no controlling terminal, so -p with no value cannot prompt and
    // must fail.
    noTerminal.newSession = true;
    for (const Case& c : cases) {
        const std::string args = test_support::describe(c.args);
        Result r = run(c.args, noTerminal);
        EXPECT_EQ(r.status, c.status) << args;
        const std::string& where = c.status == 0 ? r.out : r.err;
        EXPECT_NE(where.find(c.inOut), std::string::npos) << args << "\n" << r.out << r.err;
        // Every usage error points the user to --help.
        if (c.status == 2) {
            EXPECT_NE(r.err.find("--help"), std::string::npos) << args << ": " << r.err;
        }
    }
}

} // namespace

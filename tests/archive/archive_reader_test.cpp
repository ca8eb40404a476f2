// extractArchiveMember on archives built in the test: the walk, names, stored
// and compressed members, ciphers, every refusal, and the debug log.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/debug_log.h"
#include "tools/inspect/sha256.h"
#include "tests/archive/support/archive_fixture.h"
#include "tests/support/test_support.h"

using namespace fixture;
using namespace archive_format;
namespace fs = std::filesystem;

namespace {

// Gives each test its own temporary folder, named by process id and test name, with the reader's
// debug log pointed into it; TearDown turns logging off before removing the folder.
class ArchiveReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("archive_reader_test_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        logPath_ = (dir_ / "debug_unrar.txt").string();
        // Set before each test so every extraction in it appends to this test's own log file.
        setDebugLogPath(logPath_.c_str());
    }
    void TearDown() override
    {
        // Logging goes off first, so nothing later writes into the folder that is about to be
        // removed.
        setDebugLogPath(nullptr);
        fs::remove_all(dir_);
    }

    // Writes the built archive under the test folder and returns its path for extract.
    std::string write(const ArchiveBuilder& archive, const char* name = "test.rar")
    {
        std::string path = (dir_ / name).string();
        archive.writeTo(path);
        return path;
    }

    // The return code, a copy of the buffer, whether the pointer came back null, and the size as
    // reported.
    struct Result {
        int ok;
        Bytes data;
        bool nullData;
        uint32_t size;
    };
    Result extract(const std::string& archive, const char* member, const char* password = "")
    {
        // Both outputs start as non-null, non-zero sentinels, so a failure that leaves them
        // untouched shows up as nullData false or size 12345.
        uint8_t* data = reinterpret_cast<uint8_t*>(0x1); // must be overwritten
        uint32_t size = 12345;
        int ok = extractArchiveMember(&data, &size, member, archive.c_str(), password);
        Result r{ok, {}, data == nullptr, size};
        // The bytes are copied out before the buffer the reader returned is released with
        // std::free.
        if (data) {
            r.data.assign(data, data + size);
            std::free(data);
        }
        return r;
    }
    // The log is a text file: lines end in "\r\n" on Windows.
    std::string log() const
    {
        std::string text = readTextFile(logPath_);
        // With carriage returns removed, expected strings can use plain '\n' on every platform.
        std::erase(text, '\r');
        return text;
    }

    fs::path dir_;
    std::string logPath_;
};

Bytes bytesOf(const char* s)
{
    return Bytes(s, s + std::strlen(s));
}

TEST_F(ArchiveReaderTest, StoredMembersAndNameMatching)
{
    // Three members: a backslash path, an upper-case path, and a zero-length member stored with a
    // forward slash.
    ArchiveBuilder archive;
    archive.add(stored("data\\loader.jpg", bytesOf("JPEG bytes")))
        .add(stored("3DS\\TORUS.3DS", bytesOf("torus mesh")))
        .add(stored("data/empty.tga", {}));
    std::string path = write(archive);

    struct Case {
        const char* asked;
        int ok;
        const char* data;
    };
    // Matching ignores ASCII case and treats '/', '\\' and '_' alike, but the whole name must
    // match: "3ds/torus.3d" is only a prefix and fails, as does the empty name.
    const Case cases[] = {
        {"data/loader.jpg", 1, "JPEG bytes"},
        {"DATA\\LOADER.JPG", 1, "JPEG bytes"},
        {"data_loader.jpg", 1, "JPEG bytes"}, // '_' is alike too
        {"3ds/torus.3ds", 1, "torus mesh"},
        {"3ds\\torus.3ds", 1, "torus mesh"},
        {"3ds/torus.3d", 0, ""},
        {"data/missing.jpg", 0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        Result r = extract(path, c.asked);
        EXPECT_EQ(r.ok, c.ok) << c.asked;
        EXPECT_EQ(r.data, bytesOf(c.data)) << c.asked;
        EXPECT_EQ(r.nullData, !c.ok) << c.asked;
        // A failed lookup must give size 0, not the 12345 that extract put in.
        if (!c.ok) {
            EXPECT_EQ(r.size, 0u) << c.asked;
        }
    }

    // Checked on its own, because the table's data comparison cannot tell a null buffer from an
    // empty one.
    Result empty = extract(path, "data/empty.tga");
    EXPECT_EQ(empty.ok, 1);
    EXPECT_FALSE(empty.nullData) << "a zero-length member still gets a valid block";
    EXPECT_EQ(empty.size, 0u);

    // memberNamesMatch is also called directly: separators are alike, but a stored name one
    // character longer is not a match.
    EXPECT_TRUE(memberNamesMatch("3ds/torus.3ds", "3ds\\torus.3ds"));
    EXPECT_FALSE(memberNamesMatch("3ds/torus.3ds", "3ds/torus.3ds2"));
    EXPECT_FALSE(memberNamesMatch("\xe9t\xe9", "\xc9T\xc9")) << "only ASCII letters ignore case";
}

TEST_F(ArchiveReaderTest, MarkersMainHeadersAndBlocks)
{
    const Bytes data = bytesOf("payload");
    struct Case {
        const char* what;
        ArchiveBuilder archive;
        int ok;
        const char* logged; // a line the log must hold
    };
    // Every case builds a whole archive around the same 7-byte member, which is asked for in upper
    // case with a backslash.
    auto member = [&] { return stored("a/b.bin", data); };
    // The first four layouts must still reach the member; the rest must fail with the logged
    // reason, and an added size of 0xFFFFFFF0 or a header size of 6 ends the walk before the
    // member is found.
    Case cases[] = {
        {"standard marker", ArchiveBuilder().add(member()), 1, "Extracted 7 Bytes."},
        {"Kelvan! marker", ArchiveBuilder(0, ArchiveBuilder::Marker::Kelvan).add(member()), 1, "Extracted 7 Bytes."},
        {"main header longer than 13 bytes",
         ArchiveBuilder(0x0002, ArchiveBuilder::Marker::Standard, 21).add(member()), 1, "Extracted 7 Bytes."},
        {"unknown blocks skipped, with and without added data",
         ArchiveBuilder().block(0x75, kHasAddedData, 20, Bytes(33, 0xEE)).block(0x76, 0, 9).add(member()), 1,
         "Extracted 7 Bytes."},
        {"sub-block refused", ArchiveBuilder().add(stored("x", {})).block(kSubBlock, kHasAddedData, 32, Bytes(4)).add(member()),
         0, "Sorry, sub-headers not supported."},
        {"old format", ArchiveBuilder(0, ArchiveBuilder::Marker::Old).add(member()), 0,
         "Attention: format as OLD detected! Can't handel archive!"},
        {"unknown marker", ArchiveBuilder(0, ArchiveBuilder::Marker::Unknown).add(member()), 0,
         "unknown archive type (only plain RAR supported (normal and solid archives), SFX and Volumes are NOT "
         "supported!)"},
        {"huge added size ends the walk", ArchiveBuilder().block(0x75, kHasAddedData, 7, {}, 0xFFFFFFF0u).add(member()), 0,
         "Error - couldn't extract >A\\B.BIN<"},
        {"header size below 7 ends the walk", ArchiveBuilder().block(0x75, 0, 6).add(member()), 0,
         "Error - couldn't extract >A\\B.BIN<"},
    };
    for (Case& c : cases) {
        std::string path = write(c.archive);
        // The log gathers every case, so each check looks for its own line anywhere in it.
        setDebugLogPath(logPath_.c_str());
        Result r = extract(path, "A\\B.BIN");
        EXPECT_EQ(r.ok, c.ok) << c.what;
        EXPECT_EQ(r.data, c.ok ? data : Bytes()) << c.what;
        // In the log body each message follows "- ", as LogFileLines spells out.
        EXPECT_NE(log().find(std::string("- ") + c.logged), std::string::npos) << c.what << "\n" << log();
    }
}

TEST_F(ArchiveReaderTest, CutShortArchivesFailCleanly)
{
    ArchiveBuilder archive;
    archive.add(stored("first", bytesOf("0123456789"))).add(stored("second", bytesOf("abcdefghij")));
    const Bytes& full = archive.bytes();
    // Every prefix of a valid two-member archive, from 0 bytes up to one byte short, must fail for
    // the second member with null data and size 0.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        std::string path = (dir_ / "cut.rar").string();
        writeFile(path, Bytes(full.begin(), full.begin() + cut));
        Result r = extract(path, "second");
        EXPECT_EQ(r.ok, 0) << cut;
        EXPECT_TRUE(r.nullData) << cut;
        EXPECT_EQ(r.size, 0u) << cut;
    }
}

#ifndef _WIN32
// A FIFO, a folder or a device where the archive should be fails as a missing
// archive does, at once: nothing waits for a writer that never comes.
TEST_F(ArchiveReaderTest, OnlyARegularFileIsOpened)
{
    // With no writer, a plain open of the FIFO would block; the folder and /dev/zero are the other
    // non-regular files.
    const std::string fifo = (dir_ / "fifo.rar").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = (dir_ / "folder.rar").string();
    fs::create_directory(folder);
    for (const std::string& path : {fifo, folder, std::string("/dev/zero")}) {
        // The log is removed first, so the final check sees only this path's line.
        fs::remove(logPath_);
        setDebugLogPath(logPath_.c_str());
        // Run on another thread, so a blocking open is caught by the timeout instead of hanging
        // the test.
        auto done = std::async(std::launch::async, [&] { return extract(path, "data/a.jpg"); });
        if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Let the blocked open go (a writer arrives), then fail.
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            done.wait();
            if (writer >= 0)
                ::close(writer);
            ADD_FAILURE() << path << ": the open waited";
            continue;
        }
        const Result r = done.get();
        EXPECT_EQ(r.ok, 0) << path;
        EXPECT_TRUE(r.nullData) << path;
        EXPECT_NE(log().find("- Error opening file."), std::string::npos) << path << "\n" << log();
    }
}
#endif

TEST_F(ArchiveReaderTest, MemberDataStartsAfterTheWholeHeader)
{
    Member m = stored("notes.txt", bytesOf("the member's bytes"));
    // afterName puts extra bytes after the name inside the header; the data must be read from the
    // header's end, and the header check must still pass.
    m.afterName = bytesOf("COMMENT FIELD");
    Result r = extract(write(ArchiveBuilder().add(m)), "notes.txt");
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.data, bytesOf("the member's bytes"));
    EXPECT_EQ(log().find("file header broken"), std::string::npos);
}

// The member rules themselves, under this reader's policy and the tools',
// are checked in member_reader_test.cpp.
TEST_F(ArchiveReaderTest, DamagedMembersFailWithANullBuffer)
{
    Member cut = stored("m", bytesOf("abcdef"));
    cut.packed.resize(3); // the archive ends early: only 3 of 6 bytes exist
    cut.packedSizeOverride = 6;
    Result r = extract(write(ArchiveBuilder().add(cut)), "m");
    EXPECT_EQ(r.ok, 0);
    EXPECT_TRUE(r.nullData);
    EXPECT_EQ(r.size, 0u);
    // The message sets the bytes actually read against the packed size in the header.
    EXPECT_NE(log().find("- Only 3 of 6 Bytes extracted - file incomplete!\n"), std::string::npos) << log();

    // A broken header check value is only logged.
    Member badHeaderCrc = stored("m", bytesOf("abc"));
    badHeaderCrc.fixHeaderCrc = false;
    setDebugLogPath(logPath_.c_str());
    EXPECT_EQ(extract(write(ArchiveBuilder().add(badHeaderCrc)), "m").ok, 1);
    EXPECT_NE(log().find("- file header broken\n"), std::string::npos);
}

TEST_F(ArchiveReaderTest, CompressedAndSolidMembers)
{
    TestEncoder encoder;
    Bytes one = sampleText(60000, 1), two = sampleText(50000, 1), three = sampleAudio(30000, 2);
    TestEncoder::Options audio;
    audio.audio = true;
    audio.channels = 2;
    ArchiveBuilder solid(kMainSolid);
    // one.txt starts the run, between.bin is stored, and the true arguments make two.txt and
    // three.raw continue the encoder's state, three.raw with the stereo audio options.
    solid.add(compressed("one.txt", one, encoder))
        .add(stored("between.bin", bytesOf("stored in a solid run")))
        .add(compressed("two.txt", two, encoder, true))
        .add(compressed("three.raw", three, encoder, true, audio));
    std::string path = write(solid);
    // Asking for the third decompresses one and two first.
    EXPECT_EQ(extract(path, "three.raw").data, three);
    EXPECT_EQ(extract(path, "two.txt").data, two);
    EXPECT_EQ(extract(path, "one.txt").data, one);
    EXPECT_EQ(extract(path, "between.bin").data, bytesOf("stored in a solid run"));

    // The same members without the solid flag on the archive: two cannot be decoded.
    ArchiveBuilder notSolid(0);
    // Each archive gets a fresh encoder, so neither inherits the previous archive's state.
    TestEncoder e2;
    notSolid.add(compressed("one.txt", one, e2)).add(compressed("two.txt", two, e2, true));
    std::string path2 = write(notSolid, "notsolid.rar");
    EXPECT_EQ(extract(path2, "one.txt").ok, 1);
    Result r = extract(path2, "two.txt");
    EXPECT_EQ(r.ok, 0) << "a solid member met first starts afresh and fails its check";

    // A first member that carries the solid flag is a fresh start.
    TestEncoder e3;
    Member first = compressed("first.txt", one, e3);
    first.flags |= kMemberSolid;
    EXPECT_EQ(extract(write(ArchiveBuilder(kMainSolid).add(first), "first.rar"), "first.txt").data, one);
}

// Each call has its own file, window, unpacker and cipher: two solid
// extractions (one enciphered) running at once both come out whole.
TEST_F(ArchiveReaderTest, ExtractionsAtOnceShareNothing)
{
    // good counts the rounds whose output matched; each thread writes only to its own job.
    struct Job {
        std::string path;
        const char* member;
        const char* password;
        Bytes data;
        int good = 0;
    };
    // Builds a solid two-member archive; when a password is given, both members are enciphered.
    auto solidPair = [&](const char* name, const Bytes& first, const Bytes& second, const char* password) {
        TestEncoder encoder;
        Member a = compressed("a", first, encoder);
        Member b = compressed("b", second, encoder, true);
        if (password) {
            encipher(a, password);
            encipher(b, password);
        }
        return write(ArchiveBuilder(kMainSolid).add(a).add(b), name);
    };
    // Asking for "b" makes each extraction decode "a" first, so the whole solid chain runs on both
    // threads.
    Job jobs[2] = {
        {solidPair("text.rar", sampleText(300000, 7), sampleText(200000, 8), nullptr), "b", "", sampleText(200000, 8)},
        {solidPair("image.rar", sampleImage(300000, 9), sampleImage(250000, 3), "sesame"), "b", "sesame",
         sampleImage(250000, 3)},
    };
    extract(jobs[0].path, "a"); // the log's first-call step, before the threads
    std::vector<std::thread> threads;
    for (Job& job : jobs)
        threads.emplace_back([&job] {
            for (int round = 0; round < 4; ++round) {
                // Each round owns its buffer; std::free on the null left by a failed round does
                // nothing.
                uint8_t* data = nullptr;
                uint32_t size = 0;
                if (extractArchiveMember(&data, &size, job.member, job.path.c_str(), job.password) &&
                    Bytes(data, data + size) == job.data)
                    ++job.good;
                std::free(data);
            }
        });
    for (std::thread& t : threads)
        t.join();
    // All four rounds on each thread must give the exact bytes.
    for (const Job& job : jobs)
        EXPECT_EQ(job.good, 4) << job.path;
}

TEST_F(ArchiveReaderTest, ExhaustedCompressedMemberFailsQuickly)
{
    // The unpacked size is 200u << 20 = 209715200 bytes, the figure in the log line; the reader
    // must stop when the input runs out and report 0 bytes produced.
    Result r = extract(write(ArchiveBuilder().add(tablesOnly("m", 200u << 20))), "m");
    EXPECT_EQ(r.ok, 0);
    EXPECT_NE(log().find("- Only 0 of 209715200 Bytes extracted - file incomplete!\n"), std::string::npos) << log();
}

TEST_F(ArchiveReaderTest, EncryptedMembers)
{
    TestEncoder encoder;
    Bytes text = sampleText(20000, 4);
    Member packed = compressed("packed.txt", text, encoder);
    encipher(packed, "sesame");
    Member storedOdd = stored("odd.bin", bytesOf("23 bytes, not a block.."));
    encipher(storedOdd, "sesame"); // packed size rounded up to 32
    // 16 bytes fill whole 16-byte blocks, unlike odd.bin's 23.
    Member storedEven = stored("even.bin", bytesOf("exactly sixteen!"));
    encipher(storedEven, "sesame");
    std::string path = write(ArchiveBuilder().add(packed).add(storedOdd).add(storedEven));

    struct Case {
        const char* member;
        const char* password;
        int ok;
        Bytes data;
    };
    // Wrong, empty and null passwords all fail; a null password is taken as an argument and fails
    // like a wrong one.
    const Case cases[] = {
        {"packed.txt", "sesame", 1, text},
        {"odd.bin", "sesame", 1, bytesOf("23 bytes, not a block..")},
        {"even.bin", "sesame", 1, bytesOf("exactly sixteen!")},
        {"odd.bin", "wrong", 0, {}},
        {"packed.txt", "wrong", 0, {}},
        {"odd.bin", "", 0, {}},
        {"even.bin", nullptr, 0, {}},
    };
    for (const Case& c : cases) {
        Result r = extract(path, c.member, c.password);
        EXPECT_EQ(r.ok, c.ok) << c.member << " " << (c.password ? c.password : "(null)");
        EXPECT_EQ(r.data, c.data) << c.member;
    }
    // The log masks a password with one '*' per character: six for "sesame", five for "wrong", and
    // nothing for an empty or null one.
    std::string text_ = log();
    EXPECT_EQ(text_.find("sesame"), std::string::npos) << "passwords never reach the log in clear";
    EXPECT_NE(text_.find("(password is >******<)"), std::string::npos);
    EXPECT_NE(text_.find("(password is >*****<)"), std::string::npos);
    EXPECT_NE(text_.find("Extracting >even.bin< from >" + path + "< (password is ><)..."), std::string::npos);

    // Versions 13 to 19 name the old cipher: logged, left as read, caught by the CRC.
    Member old = stored("old.bin", bytesOf("0123456789abcdef"));
    encipher(old, "sesame");
    // 15 lies in the 13 to 19 range named above.
    old.version = 15;
    setDebugLogPath(logPath_.c_str());
    EXPECT_EQ(extract(write(ArchiveBuilder().add(old), "old.rar"), "old.bin", "sesame").ok, 0);
    EXPECT_NE(log().find("- Old Crypt() not supported!\n"), std::string::npos);
}

// An archive made by another archiver (2.x, LZ, enciphered): only the
// format's own key set-up gives the bytes whose CRC the header holds.
TEST_F(ArchiveReaderTest, MemberEncipheredByAnotherArchiver)
{
    // The archive comes from the test data folder whose path is compiled in through
    // ARCHIVE_TEST_DATA.
    const std::string path = test_support::compiledPath(ARCHIVE_TEST_DATA) + "/rar20-password-compressed.rar";
    Result r = extract(path, "secret.txt", "password");
    ASSERT_EQ(r.ok, 1) << log();
    // The size, CRC and SHA-256 together pin the decoded bytes exactly.
    EXPECT_EQ(r.size, 87u);
    EXPECT_EQ(crc32Of(r.data), 0x967E05A2u);
    EXPECT_EQ(sha256Hex(r.data.data(), r.data.size()),
              "5f512316b5a4d27c6563b83299c5dd7061fc0c4ee6969a4483363b836c2d6951");
    // Wrong case, one character short and empty all fail; the member is asked for in upper case,
    // so only the password is at fault.
    for (const char* wrong : {"Password", "passwor", ""}) {
        Result bad = extract(path, "SECRET.TXT", wrong);
        EXPECT_EQ(bad.ok, 0) << wrong;
        EXPECT_TRUE(bad.nullData) << wrong;
    }
    EXPECT_NE(log().find("CRC32 error - file couldn't be decompressed correctly!"), std::string::npos);
}

TEST_F(ArchiveReaderTest, OverlongArgumentsFailWithALogLine)
{
    std::string path = write(ArchiveBuilder().add(stored("m", bytesOf("x"))));
    // The logged limits are 259 bytes for a member name and 255 for the path and the password; one
    // byte more in each is refused.
    std::string name259(259, 'n'), name260(260, 'n'), longPath(256, 'p'), longPassword(256, 'w');
    EXPECT_EQ(extract(path, name259.c_str()).ok, 0); // fits, just not there
    EXPECT_EQ(extract(path, name260.c_str()).ok, 0);
    EXPECT_NE(log().find("- Member name too long (260 Bytes, at most 259)!\n"), std::string::npos);
    EXPECT_EQ(extract(longPath, "m").ok, 0);
    EXPECT_NE(log().find("- Archive path too long (256 Bytes, at most 255)!\n"), std::string::npos);
    EXPECT_EQ(extract(path, "m", longPassword.c_str()).ok, 0);
    EXPECT_NE(log().find("- Password too long (256 Bytes, at most 255)!\n"), std::string::npos);
    // The over-long password must not appear in the log as written.
    EXPECT_EQ(log().find(longPassword), std::string::npos);
    EXPECT_EQ(extract(path, "m").ok, 1) << "the reader still works afterwards";
}

TEST_F(ArchiveReaderTest, StoredNamesLongerThan259BytesNeverMatch)
{
    // A 300-byte stored name cannot match even its first 259 bytes, yet the walk goes on past it
    // to "after", and the header check over the whole name passes.
    std::string longName(300, 'L');
    std::string path = write(ArchiveBuilder().add(stored(longName, bytesOf("long"))).add(stored("after", bytesOf("ok"))));
    EXPECT_EQ(extract(path, longName.substr(0, 259).c_str()).ok, 0);
    EXPECT_EQ(extract(path, "after").data, bytesOf("ok"));
    EXPECT_EQ(log().find("file header broken"), std::string::npos) << "the check covers the whole name";
}

TEST_F(ArchiveReaderTest, LogFileLines)
{
    std::string path = write(ArchiveBuilder().add(stored("data/a.jpg", bytesOf("12345"))));
    extract(path, "data/a.jpg");
    extract(path, "data/b.jpg", nullptr);
    extract((dir_ / "missing.rar").string(), "data/a.jpg");

    // The log opens with a fixed title, a rule line and the build date from __DATE__.
    std::string expected = std::string("Debug log of Kelvan's Brindlevox\n~^~~~~~~~~~~~~~~~~~~~~~~~~~~~~^~\n") +
                           "(executable compiled on " + __DATE__ + " at ";
    std::string text = log();
    ASSERT_EQ(text.compare(0, expected.size(), expected), 0) << text;
    // Entries: " %8u ms (line %u in %s):\n              - %s\n", source file without folders.
    std::vector<std::string> messages;
    // Entries start after the first blank line; each one is a header line followed by a body line.
    size_t at = text.find("\n\n") + 2;
    while (at < text.size()) {
        size_t lineEnd = text.find('\n', at);
        std::string head = text.substr(at, lineEnd - at);
        // A leading space and the 8-wide time put " ms (line " at index 9; the source file is
        // named without folders.
        EXPECT_TRUE(head.size() > 12 && head[0] == ' ' && head.find(" ms (line ") == 9 &&
                    head.rfind(" in archive_reader.cpp):") != std::string::npos)
            << head;
        size_t next = text.find('\n', lineEnd + 1);
        std::string body = text.substr(lineEnd + 1, next - lineEnd - 1);
        // The body is 14 spaces and "- ", 16 characters stripped before the messages are compared.
        EXPECT_EQ(body.compare(0, 16, "              - "), 0) << body;
        messages.push_back(body.substr(16));
        at = next + 1;
    }
    // Each call logs a start line and its outcome; a missing member and a missing archive both end
    // with the allocated-0-bytes summary, and the null password logs like an empty one.
    const std::vector<std::string> want = {
        "Extracting >data/a.jpg< from >" + path + "< (password is ><)...",
        "Extracted 5 Bytes.",
        "Extracting >data/b.jpg< from >" + path + "< (password is ><)...",
        "Error - couldn't extract >data/b.jpg< and allocated 0 Bytes of unused memory!",
        "Extracting >data/a.jpg< from >" + (dir_ / "missing.rar").string() + "< (password is ><)...",
        "Error opening file.",
        "Error - couldn't extract >data/a.jpg< and allocated 0 Bytes of unused memory!",
    };
    EXPECT_EQ(messages, want);

#ifndef _WIN32
    // The log file is created readable and writable by its owner only.
    struct stat st;
    ASSERT_EQ(::stat(logPath_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
}

// Windows has no owner-only mode bits, and links there need privileges.
#ifndef _WIN32
TEST_F(ArchiveReaderTest, LogNeverFollowsASymbolicLink)
{
    // With the log path on a symbolic link, the reader must not write through it: the target keeps
    // its contents, and extraction still succeeds without a log.
    std::string target = (dir_ / "elsewhere.txt").string();
    writeFile(target, bytesOf("keep me"));
    std::string link = (dir_ / "link.txt").string();
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    setDebugLogPath(link.c_str());
    std::string path = write(ArchiveBuilder().add(stored("m", bytesOf("x"))));
    EXPECT_EQ(extract(path, "m").ok, 1) << "extraction works with logging off";
    EXPECT_EQ(readTextFile(target), "keep me");
}
#endif

TEST_F(ArchiveReaderTest, FailureSummaryCountsTheReleasedBlock)
{
    // A stored member whose header CRC is set to 1 fails its check; the summary reports the 6
    // bytes that were allocated and then released.
    Member bad = stored("m", bytesOf("abcdef"));
    bad.fixCrc = false;
    bad.fileCrc = 1;
    extract(write(ArchiveBuilder().add(bad)), "m");
    EXPECT_NE(log().find("- Error - couldn't extract >m< and allocated 6 Bytes of unused memory!\n"),
              std::string::npos)
        << log();
}

} // namespace

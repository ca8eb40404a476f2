// The member rules under both policies: each faulty member is read by the
// show's extraction call and by the tools' walk, which must agree on whether
// it passes and say why it does not, each in its own words.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "archive/archive_reader.h"
#include "archive/archive_walk.h"
#include "archive/debug_log.h"
#include "tests/archive/support/archive_fixture.h"
#include "tests/support/test_support.h"

using namespace fixture;
using namespace archive_format;

namespace {

Bytes bytesOf(const char* s)
{
    return Bytes(s, s + std::strlen(s));
}

TEST(MemberReaderTest, ShowAndToolsAgreeOnEveryRule)
{
    test_support::TempFolder dir;
    const std::string logPath = (dir.path() / "debug_unrar.txt").string();

    struct Case {
        const char* what;
        Member member;
        const char* password;
        const char* logged;  // the show's log line for the member ("" when it passes)
        const char* problem; // the tools' problem ("" when it passes)
    };
    Member badCrc = stored("m", bytesOf("abcdef"));
    badCrc.fixCrc = false;
    badCrc.fileCrc = 0x12345678;
    Member storedShort = stored("m", bytesOf("abcdef"));
    storedShort.packed.resize(4);
    storedShort.packedSizeOverride = 4;
    Member huge = stored("m", {});
    huge.unpackedSizeOverride = (256u << 20) + 1;
    Member oldVersion = stored("m", bytesOf("abc"));
    oldVersion.version = 12;
    Member newVersion = stored("m", bytesOf("abc"));
    newVersion.version = 29;
    Member oldCipher = stored("m", bytesOf("0123456789abcdef"));
    encipher(oldCipher, "sesame");
    oldCipher.version = 19;
    // Enciphered stored members of 23 and 16 bytes: the last block whole, or none past the data.
    Member oddBlock = stored("m", bytesOf("23 bytes, not a block.."));
    encipher(oddBlock, "sesame");
    Member evenBlock = stored("m", bytesOf("exactly sixteen!"));
    encipher(evenBlock, "sesame");
    TestEncoder encoder;
    Member packed = compressed("m", sampleText(20000, 4), encoder);
    encipher(packed, "sesame");

    const Case cases[] = {
        {"CRC mismatch", badCrc, "", "CRC32 error - file couldn't be decompressed correctly!",
         "damaged data (its CRC-32 does not match)"},
        {"stored larger than packed", storedShort, "", "Stored file larger than its packed data - archive damaged!",
         "damaged: its stored data is shorter than its size"},
        {"over 256 MiB", huge, "", "File >m< too large (268435457 Bytes) - refused!",
         "larger than 256 MiB (268435457 bytes), which the reader refuses"},
        {"version 12", oldVersion, "", "unknown compression method", "needs version 12, the reader takes 13 to 20"},
        {"version 29", newVersion, "", "unknown compression method", "needs version 29, the reader takes 13 to 20"},
        {"decoded short", tablesOnly("m", 1000), "", "Only 0 of 1000 Bytes extracted - file incomplete!",
         "damaged data: only 0 of 1000 bytes came out"},
        // The show reads the older cipher's bytes as they are (and its CRC check fails); the tools refuse.
        {"older cipher", oldCipher, "sesame", "Old Crypt() not supported!",
         "enciphered with the older cipher, which the reader refuses"},
        {"wrong password", oddBlock, "open", "CRC32 error - file couldn't be decompressed correctly!",
         "wrong password or damaged data"},
        {"stored, enciphered, part block", oddBlock, "sesame", "", ""},
        {"stored, enciphered, whole blocks", evenBlock, "sesame", "", ""},
        {"compressed, enciphered", packed, "sesame", "", ""},
    };
    for (const Case& c : cases) {
        const std::string path = (dir.path() / "m.rar").string();
        writeFile(path, ArchiveBuilder().add(c.member).bytes());
        const bool passes = !*c.problem;

        setDebugLogPath(logPath.c_str());
        uint8_t* data = reinterpret_cast<uint8_t*>(0x1); // must be overwritten
        uint32_t size = 12345;
        EXPECT_EQ(extractArchiveMember(&data, &size, "m", path.c_str(), c.password), passes ? 1 : 0) << c.what;
        if (passes) {
            EXPECT_EQ(Bytes(data, data + size), c.member.data) << c.what;
            std::free(data);
        } else {
            EXPECT_EQ(data, nullptr) << c.what;
            EXPECT_EQ(size, 0u) << c.what;
        }
        std::string log = readTextFile(logPath);
        std::erase(log, '\r'); // a text file: lines end in "\r\n" on Windows
        if (*c.logged) {
            EXPECT_NE(log.find(std::string("- ") + c.logged + "\n"), std::string::npos) << c.what << "\n" << log;
        }

        WalkOptions options;
        options.password = c.password;
        options.wanted = [](const ArchiveEntry&) { return true; };
        int visited = 0;
        WalkResult result;
        EXPECT_TRUE(walkArchive(path.c_str(), options, [&](const WalkedBlock& block) {
            ++visited;
            EXPECT_TRUE(block.unpacked) << c.what;
            EXPECT_EQ(block.ok, passes) << c.what;
            EXPECT_EQ(block.problem, c.problem) << c.what;
            if (block.ok) {
                EXPECT_EQ(Bytes(block.data, block.data + block.size), c.member.data) << c.what;
            }
            return true;
        }, result)) << c.what << ": " << result.problem;
        EXPECT_EQ(visited, 1) << c.what;
    }
    setDebugLogPath(nullptr);
}

} // namespace

// MemoryStream: reads and seeks at and past the end of the member, and
// opening a member of a real archive file.

#include <cstring>

#include "image/memory_stream.h"
#include "image_test_support.h"

using namespace imagetest;

namespace {

TEST(MemoryStream, ReadsAndSeeksStayWithinTheMember)
{
    // Each byte equals its own index, so a byte read at position p must equal p; the loop checks
    // this by comparing out[i] with bytes[before + i].
    uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    MemoryStream stream;
    stream.size = 10;
    stream.data = bytes;

    // The steps share one stream and run in table order, so each expected position depends on the
    // one before it. For example, "read at the end" returns 0 only because the read before it left
    // the position at 10.
    struct Step {
        const char* what;
        enum { Read, Seek } kind;
        int32_t amount; // read length or seek offset
        // Origins as this table uses them: 0 from the start, 1 from the current position, 2 from
        // the end. For example, {-3, 2} gives 10 - 3 = 7. Origin 7 is none of these and leaves the
        // position at 10.
        int origin;
        int32_t expectedCount; // reads only
        int32_t expectedPosition;
    };
    const Step steps[] = {
        {"read within", Step::Read, 4, 0, 4, 4},
        {"read more than remains", Step::Read, 10, 0, 6, 10},
        {"read at the end", Step::Read, 1, 0, 0, 10},
        {"seek from start", Step::Seek, 3, 0, 0, 3},
        {"read exactly what remains", Step::Read, 7, 0, 7, 10},
        {"seek back from the end", Step::Seek, -3, 2, 0, 7},
        {"seek forward", Step::Seek, 2, 1, 0, 9},
        {"seek past the end from here", Step::Seek, 100, 1, 0, 10},
        {"seek to the end, offset 0", Step::Seek, 0, 2, 0, 10},
        {"seek past the end from start", Step::Seek, 11, 0, 0, 10},
        {"seek past the end from the end", Step::Seek, 1, 2, 0, 10},
        {"unknown origin leaves the position", Step::Seek, 2, 7, 0, 10},
        {"seek before the start", Step::Seek, -20, 1, 0, 0},
        {"huge length does not wrap", Step::Read, INT32_MAX, 0, 10, 10},
        {"seek to 5", Step::Seek, 5, 0, 0, 5},
        {"negative length reads nothing", Step::Read, -4, 0, 0, 5},
        {"zero length reads nothing", Step::Read, 0, 0, 0, 5},
        {"seek far past the end", Step::Seek, INT32_MAX, 1, 0, 10},
    };
    for (const Step& step : steps) {
        uint8_t out[16];
        // The 0xEE fill makes a write beyond the returned count show up at out[count].
        std::memset(out, 0xEE, sizeof out);
        const int32_t before = stream.position;
        if (step.kind == Step::Read) {
            const int32_t count = stream.read(out, step.amount);
            EXPECT_EQ(count, step.expectedCount) << step.what;
            // The INT32_MAX read fits in this 16-byte buffer only because at most size - position
            // = 10 bytes remain.
            for (int32_t i = 0; i < count && i < 16; ++i)
                EXPECT_EQ(out[i], bytes[before + i]) << step.what;
            if (count < 16) {
                EXPECT_EQ(out[count], 0xEE) << step.what << ": wrote past the count";
            }
        } else {
            stream.seek(step.amount, step.origin);
        }
        EXPECT_EQ(stream.position, step.expectedPosition) << step.what;
    }
}

TEST(MemoryStream, OpensAMemberOfTheArchiveAndRefusesAMissingOne)
{
    const Bytes member = {'h', 'e', 'l', 'l', 'o'};
    const std::string archive = writeTempFile("test.rar", buildStoredArchive({{"data/other.bin", {1, 2, 3}},
                                                                             {"data/hello.bin", member}}));
    // The wanted member is the second one stored, so the lookup has to go by name rather than take
    // the first member.
    MemoryStream* stream = MemoryStream::open("data/hello.bin", archive.c_str());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->size, 5);
    EXPECT_EQ(stream->position, 0);
    EXPECT_EQ(Bytes(stream->data, stream->data + stream->size), member);
    // A stream that open returns is released through close.
    stream->close();

    // Both a member missing from the archive and a missing archive file yield nullptr.
    EXPECT_EQ(MemoryStream::open("data/missing.bin", archive.c_str()), nullptr);
    EXPECT_EQ(MemoryStream::open("data/hello.bin", (archive + ".absent").c_str()), nullptr);
}

} // namespace

// The match finder's view of the window, also after old history is dropped in
// a long solid stream.

#include <gtest/gtest.h>

#include "tests/packer/test_corpus.h"
#include "tools/rar_writer/match_finder.h"

namespace {

// Walks the chain at pos and returns the nearest distance with a match of at
// least minLength, or 0.
uint32_t nearestMatch(const MatchFinder& finder, uint32_t pos, uint32_t minLength)
{
    for (uint32_t entry = finder.chainHead(pos); entry; entry = finder.chainNext(entry)) {
        const uint32_t distance = pos - (entry - 1);
        if (distance > MatchFinder::kMaxDistance)
            return 0;
        if (finder.matchLength(pos, distance, minLength) == minLength)
            return distance;
    }
    return 0;
}

TEST(MatchFinder, FindsRepeatsWithinTheWindowAcrossDroppedHistory)
{
    // A small history limit, so a stream of 1 MiB chunks drops old history
    // before most chunks. Chunk k holds marker k at 300 000 and a decoy that
    // shares its first bytes at 900 000; chunk k + 1 repeats marker k at
    // 100 000, so the chain walk must pass the decoy, through links made
    // before the drop, to find it 848 576 bytes back.
    MatchFinder finder(2u << 20);
    const std::vector<uint8_t> noise = makeJpegLike(1u << 20, 5);
    auto marker = [](int chunk) {
        std::vector<uint8_t> m = makeText(64, 100 + chunk);
        m[0] = 'X', m[1] = 'Y', m[2] = 'Z';
        return m;
    };
    for (int chunk = 0; chunk < 6; ++chunk) {
        std::vector<uint8_t> bytes(noise.begin(), noise.end());
        const std::vector<uint8_t> own = marker(chunk);
        std::copy(own.begin(), own.end(), bytes.begin() + 300000);
        std::copy(own.begin(), own.begin() + 10, bytes.begin() + 900000); // the decoy
        if (chunk > 0) {
            const std::vector<uint8_t> previous = marker(chunk - 1);
            std::copy(previous.begin(), previous.end(), bytes.begin() + 100000);
        }
        finder.compact(bytes.size());
        const uint32_t start = finder.append(bytes.data(), bytes.size());
        for (uint32_t pos = start; pos < start + bytes.size(); ++pos) {
            if (chunk > 0 && pos == start + 100000) {
                EXPECT_EQ(nearestMatch(finder, pos, 64), 848576u) << "chunk " << chunk;
            }
            // The same noise one chunk back lies exactly 1 MiB behind: out of reach.
            if (chunk > 0 && pos == start + 5000) {
                EXPECT_EQ(nearestMatch(finder, pos, 32), 0u) << "chunk " << chunk;
            }
            finder.insert(pos);
        }
        EXPECT_LE(finder.end(), 3u << 20) << "history kept in check";
    }
}

TEST(MatchFinder, CheckpointTakesBackAppendsAndInserts)
{
    MatchFinder finder;
    const std::vector<uint8_t> text = makeText(5000, 1);
    const uint32_t first = finder.append(text.data(), text.size());
    for (uint32_t pos = first; pos < finder.end(); ++pos)
        finder.insert(pos);
    MatchFinder::Checkpoint checkpoint = finder.checkpoint();
    const uint32_t second = finder.append(text.data(), text.size());
    for (uint32_t pos = second; pos < finder.end(); ++pos)
        finder.insert(pos);
    finder.restore(std::move(checkpoint));
    EXPECT_EQ(finder.end(), 5000u);
    // Appending the same bytes again finds the first copy, not ghosts of the taken-back one.
    const uint32_t again = finder.append(text.data(), text.size());
    EXPECT_EQ(nearestMatch(finder, again, 200), 5000u);
}

} // namespace

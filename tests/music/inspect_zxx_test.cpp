// `inspect zxx` on modules made here: its lines, its count, its refusals.

#include <gtest/gtest.h>

#include <string>

#include "audio_check.h"
#include "tests/support/test_support.h"
#include "xm_builder.h"

namespace {

test_support::CommandResult inspect(std::vector<std::string> args)
{
    args.insert(args.begin(), {INSPECT_PATH, "zxx"});
    return test_support::runProgram(args);
}

TEST(InspectZxx, ListsEveryZCommandAsItsRowStarts)
{
    // Speed 3 at 125 BPM: a row lasts 60 ms. Order 1 plays pattern 0 again.
    testxm::Song song;
    song.orders = {0, 1, 0};
    song.cell(0, 0, 0) = {49, 1, 0, 0, 0};
    song.cell(0, 2, 1) = {0, 0, 0, 35, 0x40};
    song.cell(0, 5, 0) = {0, 0, 0, 35, 0x00};
    song.cell(0, 5, 1) = {61, 1, 0x20, 35, 0xFF};
    song.cell(1, 7, 1, 8) = {0, 0, 0, 35, 0x03};
    const auto path = audiocheck::tempPath("inspect.xm");
    audiocheck::writeFile(path, testxm::build(song));
    const test_support::CommandResult run = inspect({path.string()});
    std::filesystem::remove(path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "120 0 0 2 1 64\n"
                       "300 0 0 5 0 0\n"
                       "300 0 0 5 1 255\n"
                       "1380 1 1 7 1 3\n"
                       "1560 2 0 2 1 64\n"
                       "1740 2 0 5 0 0\n"
                       "1740 2 0 5 1 255\n"
                       "7 Z events\n");
}

// A Z on the song's very first row: after the last row the player stands on
// that row again, which is where the song would start to repeat, so it is not
// listed a second time. The song ends on a block of rendering (16 frames) or
// inside one.
TEST(InspectZxx, AZOnTheFirstRowIsListedOncePerPlay)
{
    // 3 ticks of 882 frames a row: 16 rows end on a block boundary, 17 do not.
    for (const size_t rows : {16, 17}) {
        SCOPED_TRACE(rows);
        testxm::Song song;
        song.cell(0, 0, 0, rows) = {49, 1, 0, 35, 0x00};
        song.cell(0, 8, 1, rows) = {0, 0, 0, 35, 0x10};
        const auto path = audiocheck::tempPath("first_row.xm");
        audiocheck::writeFile(path, testxm::build(song));
        const test_support::CommandResult run = inspect({path.string()});
        std::filesystem::remove(path);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "0 0 0 0 0 0\n"
                           "480 0 0 8 1 16\n"
                           "2 Z events\n");
    }
}

TEST(InspectZxx, RefusesWhatItCannotList)
{
    const auto text = audiocheck::tempPath("text.xm");
    audiocheck::writeFile(text, std::vector<uint8_t>(500, 'x'));
    testxm::Song old;
    old.cell(0, 0, 0) = {0, 0, 0, 35, 0};
    old.version = 0x0102;
    const auto oldPath = audiocheck::tempPath("old.xm");
    audiocheck::writeFile(oldPath, testxm::build(old));
    EXPECT_EQ(inspect({text.string()}).status, 1);
    EXPECT_EQ(inspect({oldPath.string()}).status, 1);
    EXPECT_EQ(inspect({audiocheck::tempPath("missing.xm").string()}).status, 1);
    EXPECT_EQ(inspect({}).status, 2);
    EXPECT_EQ(inspect({"a.xm", "b.xm"}).status, 2);
    // Not a file at all: refused with a reason, not an abort.
    EXPECT_EQ(inspect({audiocheck::tempPath("").string()}).status, 1);
    EXPECT_EQ(inspect({"/dev/zero"}).status, 1);
    std::filesystem::remove(text);
    std::filesystem::remove(oldPath);
}

} // namespace

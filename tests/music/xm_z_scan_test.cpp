// The Z scan of XM pattern data: which cells it finds, where, and that it
// stays inside the bytes it is given whatever they hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "formats/xm_z_scan.h"
#include "xm_builder.h"

namespace {

using formats::XmScanResult;
using formats::XmZCell;
using formats::XmZScan;

// Two patterns; Z cells in both, one with every field set (stored unpacked),
// one Z00 (its parameter left out when packed), and cells around them that
// must not count: effect 34 (Y), a Z parameter without the Z effect.
testxm::Song songWithZ(bool packed)
{
    testxm::Song song;
    song.packed = packed;
    song.orders = {0, 1};
    song.cell(0, 0, 0) = {49, 1, 0, 0, 0};
    song.cell(0, 2, 1) = {0, 0, 0, 35, 0x40};
    song.cell(0, 5, 0) = {0, 0, 0, 35, 0x00};
    song.cell(0, 5, 1) = {61, 1, 0x30, 35, 0x7F};
    song.cell(0, 6, 0) = {0, 0, 0, 34, 0x11};
    song.cell(0, 7, 0) = {0, 0, 0, 0, 35};
    song.cell(1, 15, 1) = {0, 0, 0, 35, 0xFF};
    return song;
}

struct Expected {
    uint16_t pattern, row, channel;
    uint8_t param;
};

void expectCells(const XmZScan& scan, std::initializer_list<Expected> expected)
{
    ASSERT_EQ(scan.cells.size(), expected.size());
    size_t i = 0;
    for (const Expected& e : expected) {
        const XmZCell& cell = scan.cells[i++];
        EXPECT_EQ(cell.pattern, e.pattern) << "cell " << i;
        EXPECT_EQ(cell.row, e.row) << "cell " << i;
        EXPECT_EQ(cell.channel, e.channel) << "cell " << i;
        EXPECT_EQ(cell.param, e.param) << "cell " << i;
    }
}

TEST(XmZScan, FindsEveryZCellInPatternRowChannelOrder)
{
    for (bool packed : {true, false}) {
        SCOPED_TRACE(packed ? "packed" : "unpacked");
        const auto bytes = testxm::build(songWithZ(packed));
        XmZScan scan;
        ASSERT_EQ(formats::scanXmZCommands(bytes.data(), bytes.size(), scan), XmScanResult::Ok);
        EXPECT_EQ(scan.channels, 2);
        EXPECT_EQ(scan.patterns, 2);
        expectCells(scan, {{0, 2, 1, 0x40}, {0, 5, 0, 0x00}, {0, 5, 1, 0x7F}, {1, 15, 1, 0xFF}});
        for (const XmZCell& cell : scan.cells) {
            EXPECT_EQ(bytes[cell.effectOffset], formats::kXmEffectZ);
            if (cell.paramOffset != formats::kXmNoOffset) {
                EXPECT_EQ(bytes[cell.paramOffset], cell.param);
            }
        }
        // Packed, Z00 has no parameter byte; unpacked, every cell has one.
        EXPECT_EQ(scan.cells[1].paramOffset == formats::kXmNoOffset, packed);
    }
}

TEST(XmZScan, ClearingTouchesOnlyTheZCellsAndLeavesNoneBehind)
{
    const auto original = testxm::build(songWithZ(true));
    XmZScan scan;
    ASSERT_EQ(formats::scanXmZCommands(original.data(), original.size(), scan), XmScanResult::Ok);
    auto cleared = original;
    formats::clearXmZCells(cleared.data(), cleared.size(), scan);

    // Exactly the listed effect and parameter bytes changed (so the Y command
    // and the lone parameter 35 are still there), all to 0.
    std::set<size_t> listed;
    for (const XmZCell& cell : scan.cells) {
        listed.insert(cell.effectOffset);
        if (cell.paramOffset != formats::kXmNoOffset)
            listed.insert(cell.paramOffset);
    }
    std::set<size_t> changed;
    for (size_t i = 0; i < original.size(); ++i) {
        if (original[i] != cleared[i]) {
            changed.insert(i);
            EXPECT_EQ(cleared[i], 0) << "offset " << i;
        }
    }
    EXPECT_EQ(changed, listed);
    EXPECT_EQ(changed.size(), 7u); // four effect bytes, three parameters (Z00 packs none)
    XmZScan again;
    ASSERT_EQ(formats::scanXmZCommands(cleared.data(), cleared.size(), again), XmScanResult::Ok);
    EXPECT_TRUE(again.cells.empty());
}

TEST(XmZScan, RefusesWhatIsNotAnXmItReads)
{
    auto bytes = testxm::build(songWithZ(true));
    XmZScan scan;
    EXPECT_EQ(formats::scanXmZCommands(bytes.data(), 40, scan), XmScanResult::NotXm);
    EXPECT_EQ(formats::scanXmZCommands(nullptr, 0, scan), XmScanResult::NotXm);
    auto notXm = bytes;
    notXm[9] = 'm'; // "Extended module: "
    EXPECT_EQ(formats::scanXmZCommands(notXm.data(), notXm.size(), scan), XmScanResult::NotXm);
    auto old = testxm::Song(songWithZ(true));
    old.version = 0x0103;
    const auto oldBytes = testxm::build(old);
    EXPECT_EQ(formats::scanXmZCommands(oldBytes.data(), oldBytes.size(), scan), XmScanResult::UnsupportedVersion);
    EXPECT_TRUE(scan.cells.empty());
}

// Every prefix of a module: the scan reads only what it is given, finds the
// cells that lie wholly inside, and says the file is cut short.
TEST(XmZScan, CutShortAnywhereItListsWhatIsWhollyThere)
{
    const auto bytes = testxm::build(songWithZ(true));
    XmZScan full;
    ASSERT_EQ(formats::scanXmZCommands(bytes.data(), bytes.size(), full), XmScanResult::Ok);
    size_t patternsEnd = 0;
    for (const XmZCell& cell : full.cells)
        patternsEnd = std::max<size_t>(patternsEnd, cell.effectOffset + 2);
    for (size_t size = 0; size < bytes.size(); ++size) {
        // A copy of exactly `size` bytes, so ASan sees any read past its end.
        std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<long>(size));
        XmZScan scan;
        const XmScanResult result = formats::scanXmZCommands(prefix.data(), prefix.size(), scan);
        if (size < 80) {
            EXPECT_EQ(result, XmScanResult::NotXm) << size;
            continue;
        }
        size_t whole = 0;
        for (const XmZCell& cell : full.cells)
            if (cell.effectOffset < size && (cell.paramOffset == formats::kXmNoOffset || cell.paramOffset < size))
                ++whole;
        EXPECT_EQ(scan.cells.size(), whole) << size;
        if (size < patternsEnd) {
            EXPECT_EQ(result, XmScanResult::Truncated) << size;
        }
    }
}

// Damaged headers, each a fixture of its own fault.
TEST(XmZScan, DamagedHeadersNeitherCrashNorInventCells)
{
    const auto good = testxm::build(songWithZ(true));
    struct Case {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
        XmScanResult result;
        size_t cells;
    };
    const size_t p0 = testxm::kFirstPatternOffset;
    const Case cases[] = {
        {"header size near 2^32 (would wrap a 32-bit sum)", 60, {0xF0, 0xFF, 0xFF, 0xFF}, XmScanResult::Truncated, 0},
        {"header size past the end", 60, {0x00, 0x00, 0x10, 0x00}, XmScanResult::Truncated, 0},
        {"header size 9: patterns over the header's own fields", 60, {9, 0, 0, 0}, XmScanResult::NotXm, 0},
        {"header size 19: patterns over the tempo field", 60, {19, 0, 0, 0}, XmScanResult::NotXm, 0},
        {"60000 patterns claimed", 70, {0x60, 0xEA}, XmScanResult::Truncated, 4},
        {"pattern header length 0 (its fields are still read)", p0, {0, 0, 0, 0}, XmScanResult::Ok, 4},
        {"pattern header length past the end", p0, {0xFF, 0xFF, 0xFF, 0x7F}, XmScanResult::Truncated, 0},
        {"packed size past the end", p0 + 7, {0xFF, 0xFF}, XmScanResult::Truncated, 3},
        {"65535 rows in a short pattern", p0 + 5, {0xFF, 0xFF}, XmScanResult::Ok, 4},
        {"0 rows", p0 + 5, {0, 0}, XmScanResult::Ok, 1},
        {"0 channels", 68, {0, 0}, XmScanResult::Ok, 0},
        {"64 channels", 68, {64, 0}, XmScanResult::Ok, 4},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<long>(c.offset));
        XmZScan scan;
        EXPECT_EQ(formats::scanXmZCommands(bytes.data(), bytes.size(), scan), c.result) << c.what;
        EXPECT_EQ(scan.cells.size(), c.cells) << c.what;
        for (const XmZCell& cell : scan.cells) {
            EXPECT_LT(cell.effectOffset, bytes.size()) << c.what;
            EXPECT_EQ(bytes[cell.effectOffset], formats::kXmEffectZ) << c.what;
        }
    }
}

} // namespace

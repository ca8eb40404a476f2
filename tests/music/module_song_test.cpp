// The module player: Z commands come out as events at their rows, in order,
// and never reach the player as effects.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/module_song.h"
#include "platform/sound.h"
#include "xm_builder.h"

namespace {

constexpr int kRate = 44100;
constexpr int64_t kRowFrames = 3 * 882; // speed 3, 125 BPM: 882 frames a tick at 44100 Hz
constexpr int64_t kSongFrames = 32 * kRowFrames;

struct Z {
    int order, pattern, row, channel, param;
    bool operator==(const Z&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Z& z)
{
    return out << "{" << z.order << "," << z.pattern << "," << z.row << "," << z.channel << "," << z.param << "}";
}

// Order 0 plays pattern 0, order 1 pattern 1. Notes sound through all of it,
// so a filter on any row would show in the samples.
testxm::Song song(bool withZ)
{
    testxm::Song s;
    s.orders = {0, 1};
    s.cell(0, 0, 0) = {49, 1, 0, 0, 0};
    s.cell(0, 1, 1) = {56, 1, 0, 0, 0};
    s.cell(0, 5, 1) = {61, 1, 0, 0, 0};
    s.cell(1, 0, 0) = {44, 1, 0, 0, 0};
    s.cell(1, 15, 1) = {0, 0, 0, 0, 0};
    if (withZ) {
        s.cell(0, 2, 1).effect = 35, s.cell(0, 2, 1).param = 0x40;
        s.cell(0, 5, 0).effect = 35, s.cell(0, 5, 0).param = 0x00;
        s.cell(0, 5, 1).effect = 35, s.cell(0, 5, 1).param = 0x7F;
        s.cell(1, 3, 0).effect = 35, s.cell(1, 3, 0).param = 0x01;
        s.cell(1, 15, 1).effect = 35, s.cell(1, 15, 1).param = 0xFF;
    }
    return s;
}

struct Rendered {
    std::vector<int16_t> samples;
    std::vector<Z> events;
    std::vector<uint64_t> frames;
};

Rendered render(const std::vector<uint8_t>& bytes, platform::ModuleSong::End end, size_t maxFrames, size_t chunk)
{
    int error = -1;
    auto module = platform::ModuleSong::load(bytes.data(), bytes.size(), kRate, end, error);
    EXPECT_TRUE(module) << "error " << error;
    Rendered out;
    if (!module)
        return out;
    EXPECT_EQ(error, platform::kSoundOk);
    auto sink = [](const platform::ZEvent& e, void* context) {
        auto* r = static_cast<Rendered*>(context);
        r->events.push_back({e.order, e.pattern, e.row, e.channel, e.param});
        r->frames.push_back(e.frame);
    };
    std::vector<int16_t> buffer(2 * chunk);
    while (out.samples.size() / 2 < maxFrames) {
        const size_t got = module->render(buffer.data(), chunk, sink, &out);
        out.samples.insert(out.samples.end(), buffer.begin(), buffer.begin() + static_cast<long>(2 * got));
        if (got < chunk)
            break;
    }
    return out;
}

const std::vector<Z> kOnePass = {{0, 0, 2, 1, 0x40}, {0, 0, 5, 0, 0x00}, {0, 0, 5, 1, 0x7F},
                                 {1, 1, 3, 0, 0x01}, {1, 1, 15, 1, 0xFF}};
// Where each row of kOnePass starts, in rows from the song's start.
const int kOnePassRows[] = {2, 5, 5, 16 + 3, 16 + 15};

TEST(ModuleSong, ReportsZCommandsInOrderAtTheirRows)
{
    // A chunk size that is no multiple of the row block, to show chunking does not matter.
    const Rendered r = render(testxm::build(song(true)), platform::ModuleSong::End::Stop, 10 * kSongFrames, 1000);
    EXPECT_EQ(r.events, kOnePass);
    ASSERT_EQ(r.frames.size(), kOnePass.size());
    for (size_t i = 0; i < r.frames.size(); ++i)
        EXPECT_NEAR(static_cast<double>(r.frames[i]), static_cast<double>(kOnePassRows[i] * kRowFrames),
                    platform::kZBlockFrames / 2.0)
            << "event " << i;
    // Then it stops (after a short tail that lets the last notes ring out).
    EXPECT_GE(static_cast<int64_t>(r.samples.size() / 2), kSongFrames);
    EXPECT_LT(static_cast<int64_t>(r.samples.size() / 2), kSongFrames + kRate / 5);
}

TEST(ModuleSong, ZCellsLeaveTheSamplesAsTheSongWithoutThem)
{
    const auto withZ = testxm::build(song(true));
    const auto without = testxm::build(song(false));
    ASSERT_NE(withZ, without);
    const Rendered a = render(withZ, platform::ModuleSong::End::Stop, 10 * kSongFrames, 4096);
    const Rendered b = render(without, platform::ModuleSong::End::Stop, 10 * kSongFrames, 333);
    EXPECT_TRUE(b.events.empty());
    ASSERT_EQ(a.samples.size(), b.samples.size());
    size_t loud = 0;
    for (size_t i = 0; i < a.samples.size(); ++i) {
        ASSERT_EQ(a.samples[i], b.samples[i]) << "sample " << i;
        loud += std::abs(a.samples[i]) > 1000;
    }
    EXPECT_GT(loud, a.samples.size() / 2); // there is music to compare
}

TEST(ModuleSong, ARepeatingSongReportsItsZCommandsOnEveryPass)
{
    const Rendered r = render(testxm::build(song(true)), platform::ModuleSong::End::Repeat, 3 * kSongFrames, 1024);
    EXPECT_GE(r.samples.size() / 2, static_cast<size_t>(3 * kSongFrames));
    std::vector<Z> threePasses;
    for (int pass = 0; pass < 3; ++pass)
        threePasses.insert(threePasses.end(), kOnePass.begin(), kOnePass.end());
    EXPECT_EQ(r.events, threePasses);
    ASSERT_EQ(r.frames.size(), threePasses.size());
    EXPECT_NEAR(static_cast<double>(r.frames[10]), static_cast<double>(2 * kSongFrames + 2 * kRowFrames),
                platform::kZBlockFrames / 2.0);
}

TEST(ModuleSong, RefusesBytesThatAreNoModule)
{
    const std::vector<uint8_t> text(2000, 'a');
    int error = 0;
    EXPECT_FALSE(platform::ModuleSong::load(text.data(), text.size(), kRate, platform::ModuleSong::End::Stop, error));
    EXPECT_EQ(error, platform::kSoundUnknownFormat);
    // An XM cut inside its patterns: whatever the player makes of it, nothing breaks.
    const auto bytes = testxm::build(song(true));
    for (size_t size : {size_t{60}, size_t{336}, size_t{400}, bytes.size() - 10}) {
        auto module = platform::ModuleSong::load(bytes.data(), size, kRate, platform::ModuleSong::End::Stop, error);
        if (module) {
            std::vector<int16_t> buffer(2 * 4096);
            module->render(buffer.data(), 4096, nullptr, nullptr);
        } else {
            EXPECT_NE(error, platform::kSoundOk);
        }
    }
}

} // namespace

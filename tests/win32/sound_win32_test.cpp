// The Windows sound service under test on the real system: MP3 frames found
// by our own reader, decoded by the system's MPEG Layer-3 codec, trimmed and
// looped as the Linux decoder does it (its output is the reference), and
// played through waveOut or, without a device, the silent output. What every
// MP3 stream gives is the contract's (tests/music/mp3_stream_contract.cpp);
// here is what only this one has to show.
//
// SOUND_FIXTURES names a folder that make_sound_fixtures filled on Linux;
// MUSIC_MP3 is the show's music; MP3_CORPUS_DIR the fuzzers' MP3 inputs.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "formats/mp3_frame_index.h"
#include "platform/mp3_stream.h"
#include "platform/sound.h"
#include "platform/win32/win32_sound.h"
#include "tests/music/mp3_frames.h"
#include "tests/music/mp3_stream_contract.h"
#include "tests/music/sound_service_contract.h"
#include "tests/support/stream_reading.h"
#include "tests/support/test_support.h"

namespace {

// The paths the build compiled in, as the file services take them.
const std::string kMusicMp3 = test_support::compiledPath(MUSIC_MP3);
const std::string kSoundFixtures = test_support::compiledPath(SOUND_FIXTURES);
const std::string kMp3CorpusDir = test_support::compiledPath(MP3_CORPUS_DIR);

constexpr int kRate = 44100;

std::vector<int16_t> readPcm(const std::string& path)
{
    const auto bytes = test_support::readFileBytes(path);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), 2 * samples.size()); // little-endian on both sides
    return samples;
}

// The largest difference of any sample in frames [0, count) of a from b[bStart ...].
int maxDifference(const std::vector<int16_t>& a, size_t aStart, const std::vector<int16_t>& b, size_t bStart,
                  size_t count)
{
    int worst = 0;
    for (size_t i = 0; i < 2 * count; ++i)
        worst = std::max(worst, std::abs(a[2 * aStart + i] - b[2 * bStart + i]));
    return worst;
}

// ---- Frame index ---------------------------------------------------------

using mp3frames::frame;
using mp3frames::join;
using mp3frames::tagFrame;

TEST(Mp3FrameIndex, FindsTheAudioFramesAndTheEncoderTag)
{
    const auto f = frame();
    const uint32_t n = static_cast<uint32_t>(f.size()); // 417 bytes
    // An ID3v2 tag of 100 bytes whose body looks like a frame header.
    std::vector<uint8_t> id3 = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 100};
    id3.resize(110, 0);
    id3[20] = 0xFF, id3[21] = 0xFB, id3[22] = 0x90;
    // Junk holding a stray header that no second header follows.
    std::vector<uint8_t> junk(50, 0x55);
    junk[10] = 0xFF, junk[11] = 0xFB, junk[12] = 0x90;
    auto cut = join({f, f, f});
    cut.resize(cut.size() - 10);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<uint32_t> offsets; // of the frames found; empty: none
        bool gapless;
    };
    const Case cases[] = {
        {"plain frames", join({f, f, f}), {0, n, 2 * n}, false},
        {"an ID3v2 tag first", join({id3, f, f}), {110, 110 + n}, false},
        {"junk between frames", join({f, f, junk, f, f}), {0, n, 2 * n + 50, 3 * n + 50}, false},
        // The first header counts only when a second one follows it.
        {"junk after the first frame", join({f, junk, f, f}), {n + 50, 2 * n + 50}, false},
        {"a last frame cut off", cut, {0, n}, false},
        {"a frame of another rate", join({f, f, frame(false, 1), f}), {0, n, 2 * n + 384}, false},
        {"a frame of another channel count", join({f, f, frame(true), f}), {0, n, 3 * n}, false},
        {"the tag frame", join({tagFrame(2, 576, 1296), f, f}), {n, 2 * n}, true},
        {"text", std::vector<uint8_t>(3000, 'x'), {}, false},
        {"nothing", {}, {}, false},
    };
    for (const Case& c : cases) {
        formats::Mp3FrameIndex index;
        EXPECT_EQ(formats::indexMp3Frames(c.bytes.data(), c.bytes.size(), index), !c.offsets.empty()) << c.what;
        std::vector<uint32_t> offsets;
        for (const auto& found : index.frames)
            offsets.push_back(found.offset);
        EXPECT_EQ(offsets, c.offsets) << c.what;
        EXPECT_EQ(index.gapless, c.gapless) << c.what;
    }
}

TEST(Mp3FrameIndex, TrimsByTheTagsDelayPaddingAndFrameCount)
{
    const auto f = frame();
    const auto bytes = join({tagFrame(4, 576, 1296), f, f, f, f});
    formats::Mp3FrameIndex index;
    ASSERT_TRUE(formats::indexMp3Frames(bytes.data(), bytes.size(), index));
    EXPECT_EQ(index.encoderDelay, 576);
    EXPECT_EQ(index.encoderPadding, 1296);
    EXPECT_EQ(index.skipSamples(), 576 + formats::kMp3DecoderDelay);
    EXPECT_EQ(index.keepSamples(), 4 * 1152 - 576 - 1296);

    // A damaged tag that leaves no music at all keeps nothing (and never a negative count).
    const auto damaged = join({tagFrame(1, 4095, 4095), f});
    ASSERT_TRUE(formats::indexMp3Frames(damaged.data(), damaged.size(), index));
    EXPECT_EQ(index.keepSamples(), 0);

    // The show's music: its tag counts every audio frame found.
    const auto music = test_support::readFileBytes(kMusicMp3);
    ASSERT_FALSE(music.empty()) << kMusicMp3;
    ASSERT_TRUE(formats::indexMp3Frames(music.data(), music.size(), index));
    EXPECT_EQ(index.tagFrames, static_cast<int64_t>(index.frames.size()));
    EXPECT_EQ(index.format.sampleRate, kRate);
}

// ---- MP3 streams ---------------------------------------------------------

std::string fixture(const char* name) { return kSoundFixtures + "/" + name; }

// The contract's inputs, as make_sound_fixtures encoded them on Linux.
mp3contract::Inputs madeOnLinux()
{
    mp3contract::Inputs inputs;
    inputs.tones = readPcm(fixture("tones.pcm"));
    inputs.tonesMp3 = test_support::readFileBytes(fixture("tones.mp3"));
    inputs.mono22050Mp3 = test_support::readFileBytes(fixture("mono22050.mp3"));
    inputs.corpusDir = kMp3CorpusDir;
    return inputs;
}

// The show's music around its loop twice: every pass has the tag's count of
// samples, the seam has no gap, and the samples are the Linux decoder's.
TEST(Mp3Stream, TheShowsMusicLoopsAtTheTagsLengthLikeTheLinuxDecoder)
{
    const auto music = test_support::readFileBytes(kMusicMp3);
    formats::Mp3FrameIndex index;
    ASSERT_TRUE(formats::indexMp3Frames(music.data(), music.size(), index));
    const auto pass = static_cast<size_t>(index.keepSamples());
    ASSERT_EQ(pass, 172u * kRate); // the show's length, as the encoder tag records it

    int error = -1;
    auto stream = platform::Mp3Stream::open(test_support::shareBytes(music), music.size(), kRate, true, error);
    ASSERT_TRUE(stream);
    const auto out = test_support::readStreamFrames(*stream, 2 * pass + 2 * kRate, 4096);
    ASSERT_EQ(out.size(), 2 * (2 * pass + 2 * kRate));
    // Each pass starts where the first did: the period is the tag's count exactly.
    for (size_t start : {pass, 2 * pass})
        EXPECT_EQ(maxDifference(out, 0, out, start, 2 * kRate), 0) << "pass at " << start;

    // No run of silence at the seam: the music plays through it.
    size_t run = 0, longest = 0;
    for (size_t i = pass - kRate; i < pass + kRate; ++i) {
        run = out[2 * i] == 0 && out[2 * i + 1] == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_LT(longest, 16u);

    // The Linux decoder's samples: the first two seconds, and two either side of the seam.
    const auto start = readPcm(fixture("musik_start.pcm"));
    const auto seam = readPcm(fixture("musik_seam.pcm"));
    ASSERT_EQ(start.size(), 2u * 2 * kRate);
    ASSERT_EQ(seam.size(), 2u * 4 * kRate);
    EXPECT_LE(maxDifference(out, 0, start, 0, 2 * kRate), 2);
    EXPECT_LE(maxDifference(out, pass - 2 * kRate, seam, 0, 4 * kRate), 2);
}

// Two things this decoder gives that the contract leaves open: a second of
// music read at 48000 Hz is 48000 frames to within the converter's rounding
// (the rate conversion is ours and keeps the length), and a tag that trims
// away all there is opens a stream that ends at once rather than being refused.
TEST(Mp3Stream, ConvertsTheRateToTheFrameAndEndsAStreamTrimmedToNothing)
{
    const auto tones = test_support::readFileBytes(fixture("tones.mp3"));
    int error = -1;
    auto fast = platform::Mp3Stream::open(test_support::shareBytes(tones), tones.size(), 48000, false, error);
    ASSERT_TRUE(fast);
    EXPECT_NEAR(static_cast<double>(test_support::readStreamFrames(*fast, 3 * 48000, 4096).size() / 2), 48000.0, 2.0);

    const auto trimmed = join({tagFrame(1, 4095, 4095), frame(), frame()});
    auto stream = platform::Mp3Stream::open(test_support::shareBytes(trimmed), trimmed.size(), kRate, true, error);
    ASSERT_TRUE(stream);
    EXPECT_TRUE(test_support::readStreamFrames(*stream, 4096, 4096).empty());
    EXPECT_TRUE(stream->ended());
}

// The stream's contract on the ACM decoder.
using mp3contract::Mp3StreamContract;
INSTANTIATE_TEST_SUITE_P(Acm, Mp3StreamContract, ::testing::Values(mp3contract::Port{madeOnLinux}));

// ---- The service ---------------------------------------------------------

// The service's contract on waveOut (or the silent output) and the ACM decoder.
using soundcontract::SoundServiceContract;
INSTANTIATE_TEST_SUITE_P(WaveOut, SoundServiceContract,
                         ::testing::Values(soundcontract::Port{platform::win32::systemSound, madeOnLinux}));

// Each test leaves the service closed.
class Win32Sound : public ::testing::Test {
protected:
    void TearDown() override { sound.close(); }
    platform::Sound& sound = platform::win32::systemSound();
};

// The show's music, looping, as the music player starts it.
TEST_F(Win32Sound, PlaysTheShowsMusic)
{
    ASSERT_TRUE(sound.init(kRate, 32)) << sound.error();
    const auto music = test_support::readFileBytes(kMusicMp3);
    platform::SoundStream* show = sound.openStream(test_support::shareBytes(music), music.size(), platform::StreamLoop::Normal);
    ASSERT_TRUE(show);
    EXPECT_EQ(sound.playStream(platform::kAnyFreeChannel, show), 0);
    EXPECT_TRUE(sound.setPan(0, platform::kStereoPan));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// No module player on this system: any file, even one that is no module,
// fails to load with the code the Linux service gives for a module it cannot
// play (the other refusals are the contract's).
TEST_F(Win32Sound, ModuleSongsFailToLoadCleanly)
{
    ASSERT_TRUE(sound.init(kRate, 32));
    EXPECT_FALSE(sound.loadSong(fixture("tones.mp3").c_str()));
    EXPECT_EQ(sound.error(), platform::kSoundUnknownFormat);
}

} // namespace

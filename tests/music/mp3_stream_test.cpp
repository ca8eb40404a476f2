// MP3 streams from memory: decoded from the first sample, looping without a
// gap, converted from other rates, and safe on damaged data.

#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "audio_check.h"
#include "mp3_builder.h"
#include "platform/mp3_stream.h"
#include "platform/sound.h"
#include "tests/support/test_support.h"
#include "tests/support/stream_reading.h"

namespace {

constexpr int kRate = 44100;
constexpr size_t kLoopFrames = kRate; // one second

TEST(Mp3Stream, LoopsFromTheFirstSampleWithNoGap)
{
    const auto signal = testmp3::twoTones(kLoopFrames, kRate);
    const auto mp3 = testmp3::encode(signal, 2, kRate);
    int error = -1;
    auto stream = platform::Mp3Stream::open(test_support::shareBytes(mp3), mp3.size(), kRate, true, error);
    ASSERT_TRUE(stream);
    EXPECT_EQ(error, platform::kSoundOk);
    const auto out = test_support::readStreamFrames(*stream, 3 * kLoopFrames + 1000, 1000);
    ASSERT_EQ(out.size(), 2 * (3 * kLoopFrames + 1000));
    // The signal starts at full level, so the very first samples show any delay.
    EXPECT_GT(std::abs(out[0]), 8000);
    EXPECT_EQ(audiocheck::firstMismatch(out, 0, signal, 0, 3 * kLoopFrames + 1000, 64), -1);
    // Each pass decodes the same samples: the period is exactly the signal's length.
    for (size_t i = 0; i < 2 * kLoopFrames; ++i)
        ASSERT_EQ(out[i], out[i + 2 * kLoopFrames]) << "sample " << i;
}

TEST(Mp3Stream, WithoutLoopingItEndsAfterTheLastSample)
{
    const auto signal = testmp3::twoTones(kLoopFrames / 2, kRate);
    const auto mp3 = testmp3::encode(signal, 2, kRate);
    int error = -1;
    auto stream = platform::Mp3Stream::open(test_support::shareBytes(mp3), mp3.size(), kRate, false, error);
    ASSERT_TRUE(stream);
    const auto out = test_support::readStreamFrames(*stream, 4 * kLoopFrames, 4096);
    EXPECT_EQ(out.size() / 2, kLoopFrames / 2);
    EXPECT_TRUE(stream->ended());
    stream->rewind();
    EXPECT_FALSE(stream->ended());
    EXPECT_EQ(test_support::readStreamFrames(*stream, 100, 100), std::vector<int16_t>(out.begin(), out.begin() + 200));
}

// 22050 Hz mono comes out as 44100 Hz stereo at the same pitch.
TEST(Mp3Stream, ConvertsOtherRatesAndMono)
{
    constexpr int kFileRate = 22050;
    std::vector<int16_t> mono(kFileRate);
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = static_cast<int16_t>(std::lround(10000 * std::sin(2 * 3.14159265358979 * 440 * i / kFileRate)));
    const auto mp3 = testmp3::encode(mono, 1, kFileRate, 64);
    int error = -1;
    auto stream = platform::Mp3Stream::open(test_support::shareBytes(mp3), mp3.size(), kRate, true, error);
    ASSERT_TRUE(stream);
    const auto out = test_support::readStreamFrames(*stream, 2 * kRate, 1024);
    ASSERT_EQ(out.size(), 4u * kRate);
    int crossings = 0;
    for (size_t i = kRate / 2; i < kRate / 2 + kRate; ++i) {
        crossings += (out[2 * i] < 0) != (out[2 * i + 2] < 0);
        ASSERT_EQ(out[2 * i], out[2 * i + 1]) << "frame " << i; // mono on both sides
    }
    EXPECT_NEAR(crossings, 880, 4); // two per period of 440 Hz, one second
}

TEST(Mp3Stream, RefusesBytesWithoutMp3Frames)
{
    std::mt19937 random(7);
    std::vector<uint8_t> noise(20000);
    for (auto& b : noise)
        b = static_cast<uint8_t>(random() & 0x7F); // never a frame sync
    std::vector<uint8_t> text(5000, 'x');
    for (const auto* bytes : {&noise, &text}) {
        int error = 0;
        EXPECT_FALSE(platform::Mp3Stream::open(test_support::shareBytes(*bytes), bytes->size(), kRate, true, error));
        EXPECT_EQ(error, platform::kSoundUnknownFormat);
    }
    int error = 0;
    EXPECT_FALSE(platform::Mp3Stream::open(nullptr, 0, kRate, true, error));
}

// A damaged file: the first frames decode, the rest is noise. The loop plays
// what decodes and never spins; a file cut to one frame still loops.
TEST(Mp3Stream, DamagedDataLoopsWhatDecodesWithoutHanging)
{
    const auto signal = testmp3::twoTones(kLoopFrames, kRate);
    auto mp3 = testmp3::encode(signal, 2, kRate);
    std::mt19937 random(3);
    for (size_t i = mp3.size() / 3; i < mp3.size(); ++i)
        mp3[i] = static_cast<uint8_t>(random());
    for (size_t size : {mp3.size(), size_t{2000}, size_t{700}}) {
        int error = -1;
        auto stream = platform::Mp3Stream::open(test_support::shareBytes(mp3), size, kRate, true, error);
        if (!stream) {
            EXPECT_EQ(error, platform::kSoundUnknownFormat) << size;
            continue;
        }
        const auto begin = std::chrono::steady_clock::now();
        const auto out = test_support::readStreamFrames(*stream, 5 * kLoopFrames, 4096);
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5)) << size;
        EXPECT_EQ(out.size(), 10 * kLoopFrames) << size;
    }
}

} // namespace

namespace {

// Streams found by fuzzing whose passes decode to (almost) nothing the caller
// gets: each loop from the start gave no sample, so a read looped for ever and
// the audio thread with it. Every read now returns after a bounded number of
// passes, and a stream that gives nothing at all ends.
TEST(Mp3Stream, ReadsOfStreamsThatDecodeToNothingReturn)
{
    const std::string corpus = MP3_CORPUS_DIR;
    const char* files[] = {"damaged_tag_endless_loop.mp3", "stalled_59866ea7.mp3", "stalled_857256ec.mp3",
                           "stalled_8aa56ed7.mp3", "stalled_930f9553.mp3", "stalled_a8ec0339.mp3",
                           "stalled_ab242bbf.mp3", "stalled_affeaa4b.mp3", "stalled_e5f6fc97.mp3"};
    for (const char* name : files) {
        const auto bytes = test_support::readFileBytes(corpus + "/" + name);
        ASSERT_FALSE(bytes.empty()) << name;
        for (int rate : {kRate, 48000}) {
            int error = 0;
            auto stream = platform::Mp3Stream::open(test_support::shareBytes(bytes), bytes.size(), rate, true, error);
            if (!stream)
                continue;
            std::vector<int16_t> out(2 * 4096);
            size_t total = 0;
            for (int i = 0; i < 50; ++i)
                total += stream->read(out.data(), 4096);
            if (std::string(name) == "damaged_tag_endless_loop.mp3") {
                EXPECT_TRUE(stream->ended()) << name << " at " << rate << " Hz";
            }
            EXPECT_LE(total, size_t{50 * 4096}) << name;
        }
    }
}

} // namespace

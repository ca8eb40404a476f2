// The MP3 stream on any decoder: decoded from the first sample, looping
// without a gap, ending where the music ends, converted from other rates and
// mono, and safe on damaged data.

#include "mp3_stream_contract.h"

#include <chrono>
#include <cmath>
#include <optional>
#include <random>

#include "audio_check.h"
#include "mp3_frames.h"
#include "platform/mp3_stream.h"
#include "platform/sound.h"
#include "tests/support/stream_reading.h"
#include "tests/support/test_support.h"

namespace mp3contract {

const Inputs& Mp3StreamContract::inputs() const
{
    static std::optional<Inputs> made;
    if (!made)
        made = GetParam().makeInputs();
    return *made;
}

namespace {

constexpr int kRate = 44100;

std::unique_ptr<platform::Mp3Stream> open(const std::vector<uint8_t>& bytes, int rate, bool loop, int& error)
{
    return platform::Mp3Stream::open(test_support::shareBytes(bytes), bytes.size(), rate, loop, error);
}

TEST_P(Mp3StreamContract, LoopsFromTheFirstSampleWithNoGap)
{
    const auto& signal = inputs().tones;
    ASSERT_EQ(signal.size(), 2u * kRate);
    int error = -1;
    auto stream = open(inputs().tonesMp3, kRate, true, error);
    ASSERT_TRUE(stream);
    EXPECT_EQ(error, platform::kSoundOk);
    const auto out = test_support::readStreamFrames(*stream, 3 * kRate + 1000, 1000);
    ASSERT_EQ(out.size(), 2u * (3 * kRate + 1000));
    // The signal starts at full level, so the very first samples show any delay.
    EXPECT_GT(std::abs(out[0]), 8000);
    // Every short window is the signal within the coding noise, across both seams.
    EXPECT_EQ(audiocheck::firstMismatch(out, 0, signal, 0, 3 * kRate + 1000, 64), -1);
    // Each pass decodes the same samples: the period is exactly the signal's length.
    for (size_t i = 0; i < 2u * 2 * kRate; ++i)
        ASSERT_EQ(out[i], out[i + 2 * kRate]) << "sample " << i;
}

TEST_P(Mp3StreamContract, WithoutLoopingItEndsAfterTheLastSample)
{
    int error = -1;
    auto stream = open(inputs().tonesMp3, kRate, false, error);
    ASSERT_TRUE(stream);
    const auto out = test_support::readStreamFrames(*stream, 4 * kRate, 4096);
    EXPECT_EQ(out.size(), inputs().tones.size());
    EXPECT_TRUE(stream->ended());
    stream->rewind();
    EXPECT_FALSE(stream->ended());
    EXPECT_EQ(test_support::readStreamFrames(*stream, 100, 100), std::vector<int16_t>(out.begin(), out.begin() + 200));
}

// 22050 Hz mono comes out as 44100 Hz stereo at the same pitch.
TEST_P(Mp3StreamContract, ConvertsOtherRatesAndMono)
{
    int error = -1;
    auto stream = open(inputs().mono22050Mp3, kRate, true, error);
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

TEST_P(Mp3StreamContract, RefusesBytesWithoutMp3Frames)
{
    std::mt19937 random(7);
    std::vector<uint8_t> noise(20000);
    for (auto& b : noise)
        b = static_cast<uint8_t>(random() & 0x7F); // never a frame sync
    std::vector<uint8_t> text(5000, 'x');
    for (const auto* bytes : {&noise, &text}) {
        int error = 0;
        EXPECT_FALSE(open(*bytes, kRate, true, error));
        EXPECT_EQ(error, platform::kSoundUnknownFormat);
    }
    int error = 0;
    EXPECT_FALSE(platform::Mp3Stream::open(nullptr, 0, kRate, true, error));
    EXPECT_EQ(error, platform::kSoundUnknownFormat);
    error = 0;
    EXPECT_FALSE(platform::Mp3Stream::open(test_support::shareBytes(text), 0, kRate, true, error));
    EXPECT_EQ(error, platform::kSoundUnknownFormat);
}

// Damaged files never make a read spin: every read returns soon, and a stream
// either goes on giving samples or ends. The inputs: the fuzzers' stalled
// ones, whose passes decode to (almost) nothing (a decoder may end them or
// play what it makes of them); a tag that trims away all there is (refused,
// or the stream ends); music with noise after its first third (it loops what
// decodes), whole and cut short.
TEST_P(Mp3StreamContract, DamagedDataEndsOrLoopsWhatDecodesWithoutHanging)
{
    struct Input {
        std::string name;
        std::vector<uint8_t> bytes;
        enum { EndsOrPlays, EndsOrIsRefused, PlaysOn, PlaysOnOrIsRefused } outcome;
    };
    std::vector<Input> inputList;
    for (const char* name : {"damaged_tag_endless_loop.mp3", "stalled_59866ea7.mp3", "stalled_857256ec.mp3",
                             "stalled_8aa56ed7.mp3", "stalled_930f9553.mp3", "stalled_a8ec0339.mp3",
                             "stalled_ab242bbf.mp3", "stalled_affeaa4b.mp3", "stalled_e5f6fc97.mp3"}) {
        inputList.push_back({name, test_support::readFileBytes(inputs().corpusDir + "/" + name), Input::EndsOrPlays});
        ASSERT_FALSE(inputList.back().bytes.empty()) << name;
    }
    inputList.push_back({"a tag that trims everything (made)",
                         mp3frames::join({mp3frames::tagFrame(1, 4095, 4095), mp3frames::frame(), mp3frames::frame()}),
                         Input::EndsOrIsRefused});
    auto noisy = inputs().tonesMp3;
    std::mt19937 random(3);
    for (size_t i = noisy.size() / 3; i < noisy.size(); ++i)
        noisy[i] = static_cast<uint8_t>(random());
    inputList.push_back({"music with noise after its first third", noisy, Input::PlaysOn});
    for (size_t size : {2000, 700}) {
        inputList.push_back({"that cut to " + std::to_string(size) + " bytes",
                             std::vector<uint8_t>(noisy.begin(), noisy.begin() + size), Input::PlaysOnOrIsRefused});
    }

    for (const Input& input : inputList) {
        for (int rate : {kRate, 48000}) {
            SCOPED_TRACE(input.name + " at " + std::to_string(rate) + " Hz");
            int error = 0;
            auto stream = open(input.bytes, rate, true, error);
            if (!stream) {
                EXPECT_NE(input.outcome, Input::PlaysOn);
                EXPECT_EQ(error, platform::kSoundUnknownFormat);
                continue;
            }
            const auto begin = std::chrono::steady_clock::now();
            std::vector<int16_t> out(2 * 4096);
            size_t total = 0, last = 0;
            for (int i = 0; i < 50; ++i)
                total += last = stream->read(out.data(), 4096);
            EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
            EXPECT_TRUE(stream->ended() || last > 0);
            if (input.outcome == Input::EndsOrIsRefused) {
                EXPECT_TRUE(stream->ended());
            }
            if (input.outcome == Input::PlaysOn || input.outcome == Input::PlaysOnOrIsRefused) {
                EXPECT_EQ(total, size_t{50 * 4096});
            }
        }
    }
}

} // namespace

} // namespace mp3contract

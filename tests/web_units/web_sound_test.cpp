// The browser's MP3 stream and sound service, in node: libmpg123 built for
// WebAssembly under the desktop's stream, our rate converter under it, the
// core's mixer over the silent output (node has no Web Audio). What every
// stream and service does is the contracts'; here is what only this port has
// to show: the Linux decoder's very samples, and the page's pull.
//
// SOUND_FIXTURES names the folder make_sound_fixtures filled on Linux;
// MUSIC_MP3 is the show's music; MP3_CORPUS_DIR the fuzzers' MP3 inputs.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/mp3_frame_index.h"
#include "platform/mp3_stream.h"
#include "platform/sound.h"
#include "platform/web/web_sound_resampler.h"
#include "tests/music/mp3_stream_contract.h"
#include "tests/music/sound_service_contract.h"
#include "tests/support/stream_reading.h"
#include "tests/support/test_support.h"

// The page's side of the output calls this (platform/web/web_sound.cpp).
extern "C" float* web_sound_pull(int frames);

namespace {

constexpr int kRate = 44100;

std::string fixture(const char* name) { return std::string(SOUND_FIXTURES) + "/" + name; }

std::vector<int16_t> readPcm(const std::string& path)
{
    const auto bytes = test_support::readFileBytes(path);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), 2 * samples.size()); // little-endian on both sides
    return samples;
}

struct Difference {
    int largest = 0;      // of any sample
    size_t samples = 0;   // that differ at all
};

// How frames [0, count) of a differ from b[bStart ...].
Difference difference(const std::vector<int16_t>& a, size_t aStart, const std::vector<int16_t>& b, size_t bStart,
                      size_t count)
{
    Difference d;
    for (size_t i = 0; i < 2 * count; ++i) {
        const int by = std::abs(a[2 * aStart + i] - b[2 * bStart + i]);
        d.largest = std::max(d.largest, by);
        d.samples += by != 0;
    }
    return d;
}

// The contracts' inputs, as make_sound_fixtures encoded them on Linux.
mp3contract::Inputs madeOnLinux()
{
    mp3contract::Inputs inputs;
    inputs.tones = readPcm(fixture("tones.pcm"));
    inputs.tonesMp3 = test_support::readFileBytes(fixture("tones.mp3"));
    inputs.mono22050Mp3 = test_support::readFileBytes(fixture("mono22050.mp3"));
    inputs.corpusDir = MP3_CORPUS_DIR;
    return inputs;
}

// ---- Rate conversion -----------------------------------------------------

// Puts `input` in blocks of `block` frames, flushes, and takes everything out.
std::vector<int16_t> convert(int from, int to, const std::vector<int16_t>& input, size_t block)
{
    platform::web::StereoResampler resampler(from, to);
    std::vector<int16_t> out, part(2 * 512);
    auto drain = [&] {
        for (size_t got; (got = resampler.get(part.data(), 512)) > 0;)
            out.insert(out.end(), part.begin(), part.begin() + 2 * got);
    };
    for (size_t at = 0; at < input.size() / 2; at += block) {
        resampler.put(input.data() + 2 * at, std::min(block, input.size() / 2 - at));
        drain();
    }
    resampler.flush();
    drain();
    return out;
}

// The length follows the rates whatever the blocks, and the values lie on the
// line between the input frames (a ramp stays a ramp, left and right apart).
TEST(WebSoundResampler, KeepsTheDurationAndInterpolatesBetweenFrames)
{
    std::vector<int16_t> ramp;
    for (int i = 0; i < 4410; ++i) {
        ramp.push_back(static_cast<int16_t>(4 * i));
        ramp.push_back(static_cast<int16_t>(-4 * i));
    }
    struct Case {
        int from, to;
        size_t block;
    };
    for (const Case& c : {Case{22050, 44100, 4410}, Case{22050, 44100, 7}, Case{44100, 48000, 1000},
                          Case{48000, 44100, 333}, Case{44100, 44100, 100}}) {
        SCOPED_TRACE(std::to_string(c.from) + " Hz to " + std::to_string(c.to) + " Hz in blocks of " +
                     std::to_string(c.block));
        const auto out = convert(c.from, c.to, ramp, c.block);
        const double frames = 4410.0 * c.to / c.from;
        EXPECT_NEAR(static_cast<double>(out.size() / 2), frames, 2.0);
        for (size_t i = 0; i + 1 < out.size() / 2; ++i) {
            // Output frame i lies at input frame i * from / to, where the ramp is 4x.
            const double want = 4.0 * std::min(static_cast<double>(i) * c.from / c.to, 4409.0);
            ASSERT_NEAR(out[2 * i], want, 1.0) << "frame " << i;
            ASSERT_NEAR(out[2 * i + 1], -want, 1.0) << "frame " << i;
        }
    }
}

// ---- MP3 streams ---------------------------------------------------------

// The show's music around its loop, as on Linux: the period is the tag's
// count, and the samples at the start and either side of the seam are the
// Linux decoder's, but for rounding. Also says how long decoding a whole pass
// takes here.
TEST(WebMp3Stream, DecodesTheShowsMusicToTheLinuxDecodersSamples)
{
    const auto music = test_support::readFileBytes(MUSIC_MP3);
    formats::Mp3FrameIndex index;
    ASSERT_TRUE(formats::indexMp3Frames(music.data(), music.size(), index));
    const auto pass = static_cast<size_t>(index.keepSamples());
    ASSERT_EQ(pass, 172u * kRate); // the show's length, as the encoder tag records it

    int error = -1;
    auto stream = platform::Mp3Stream::open(test_support::shareBytes(music), music.size(), kRate, true, error);
    ASSERT_TRUE(stream);
    const auto begin = std::chrono::steady_clock::now();
    const auto out = test_support::readStreamFrames(*stream, pass + 2 * kRate, 4096);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    ASSERT_EQ(out.size(), 2 * (pass + 2 * kRate));
    std::printf("decoded %zu s of music (one pass and two seconds) in %.2f s\n", out.size() / 2 / kRate, seconds);

    const auto start = readPcm(fixture("musik_start.pcm"));
    const auto seam = readPcm(fixture("musik_seam.pcm"));
    ASSERT_EQ(start.size(), 2u * 2 * kRate);
    ASSERT_EQ(seam.size(), 2u * 4 * kRate);
    // The desktop's libmpg123 sums its filter bank with SIMD code, ours in
    // plain C: the sums round apart now and then, by one step at most.
    const Difference atStart = difference(out, 0, start, 0, 2 * kRate);
    const Difference atSeam = difference(out, pass - 2 * kRate, seam, 0, 4 * kRate);
    std::printf("differences from the Linux decoder: %zu of %u samples at the start, %zu of %u at the seam, "
                "by at most %d and %d\n",
                atStart.samples, 4 * kRate, atSeam.samples, 8 * kRate, atStart.largest, atSeam.largest);
    EXPECT_LE(atStart.largest, 1);
    EXPECT_LE(atSeam.largest, 1);
    EXPECT_LT(atStart.samples, 4u * kRate / 100);
    EXPECT_LT(atSeam.samples, 8u * kRate / 100);
}

using mp3contract::Mp3StreamContract;
INSTANTIATE_TEST_SUITE_P(WebMpg123, Mp3StreamContract, ::testing::Values(mp3contract::Port{madeOnLinux}));

// ---- The service ---------------------------------------------------------

using soundcontract::SoundServiceContract;
INSTANTIATE_TEST_SUITE_P(WebAudio, SoundServiceContract,
                         ::testing::Values(soundcontract::Port{platform::sound, madeOnLinux}));

// Each test leaves the service closed.
class WebSound : public ::testing::Test {
protected:
    void TearDown() override { sound.close(); }
    platform::Sound& sound = platform::sound();
};

// What the page's callback takes is the mixer's output, left then right, as
// floats: here the tones as the stream decodes them, pan for pan.
TEST_F(WebSound, ThePagePullsTheMixedSamplesAsFloats)
{
    EXPECT_EQ(web_sound_pull(1024), nullptr); // nothing open
    ASSERT_TRUE(sound.init(kRate, 4)) << sound.error();
    const auto tones = test_support::readFileBytes(fixture("tones.mp3"));
    platform::SoundStream* stream =
        sound.openStream(test_support::shareBytes(tones), tones.size(), platform::StreamLoop::Off);
    ASSERT_TRUE(stream);
    ASSERT_EQ(sound.playStream(platform::kAnyFreeChannel, stream), 0);
    ASSERT_TRUE(sound.setPan(0, platform::kStereoPan));

    int error = -1;
    auto reference = platform::Mp3Stream::open(test_support::shareBytes(tones), tones.size(), kRate, false, error);
    ASSERT_TRUE(reference);
    const auto expected = test_support::readStreamFrames(*reference, 6000, 6000);
    ASSERT_EQ(expected.size(), 2u * 6000);

    const float* pulled = web_sound_pull(6000);
    ASSERT_TRUE(pulled);
    int wrong = 0;
    for (size_t i = 0; i < 6000; ++i) {
        wrong += pulled[i] != expected[2 * i] / 32768.0f;
        wrong += pulled[6000 + i] != expected[2 * i + 1] / 32768.0f;
    }
    EXPECT_EQ(wrong, 0);
}

// No module player in the browser: any file fails to load with the code the
// desktop gives for a module it cannot play (the other refusals are the contract's).
TEST_F(WebSound, ModuleSongsFailToLoadCleanly)
{
    ASSERT_TRUE(sound.init(kRate, 32));
    EXPECT_FALSE(sound.loadSong(fixture("tones.mp3").c_str()));
    EXPECT_EQ(sound.error(), platform::kSoundUnknownFormat);
}

} // namespace

// The Windows sound service under test on the real system: MP3 frames found
// by our own reader, decoded by the system's MPEG Layer-3 codec, trimmed and
// looped as the Linux decoder does it (its output is the reference), and
// played through waveOut or, without a device, the silent output.
//
// SOUND_FIXTURES names a folder that make_sound_fixtures filled on Linux;
// MUSIC_MP3 is the show's music; MP3_CORPUS_DIR the fuzzers' MP3 inputs.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "formats/mp3_frame_index.h"
#include "platform/mp3_stream.h"
#include "platform/sound.h"
#include "platform/win32/win32_sound.h"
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

// A Layer III frame of zeros after its header: MPEG-1, 128 kbit/s, no CRC.
// rateBits picks 44100 (0) or 48000 (1) Hz.
std::vector<uint8_t> frame(bool mono = false, int rateBits = 0)
{
    const uint8_t third = static_cast<uint8_t>(0x90 | rateBits << 2);
    platform::Mp3FrameHeader header;
    const uint8_t head[4] = {0xFF, 0xFB, third, static_cast<uint8_t>(mono ? 0xC0 : 0x00)};
    EXPECT_TRUE(platform::parseMp3FrameHeader(head, 4, header));
    std::vector<uint8_t> bytes(header.size, 0);
    std::copy(head, head + 4, bytes.begin());
    return bytes;
}

// The encoder's tag frame: Info with a frame count, byte count, seek table
// and quality, then the encoder extension with delay and padding.
std::vector<uint8_t> tagFrame(uint32_t frames, int delay, int padding)
{
    auto bytes = frame();
    size_t at = 36;
    std::memcpy(&bytes[at], "Info", 4);
    bytes[at + 7] = 0x0F;
    for (int i = 0; i < 4; ++i)
        bytes[at + 8 + i] = static_cast<uint8_t>(frames >> (24 - 8 * i));
    at += 8 + 4 + 4 + 100 + 4;
    std::memcpy(&bytes[at], "LAME3.100", 9);
    bytes[at + 21] = static_cast<uint8_t>(delay >> 4);
    bytes[at + 22] = static_cast<uint8_t>((delay & 15) << 4 | padding >> 8);
    bytes[at + 23] = static_cast<uint8_t>(padding);
    return bytes;
}

std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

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
        platform::Mp3FrameIndex index;
        EXPECT_EQ(platform::indexMp3Frames(c.bytes.data(), c.bytes.size(), index), !c.offsets.empty()) << c.what;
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
    platform::Mp3FrameIndex index;
    ASSERT_TRUE(platform::indexMp3Frames(bytes.data(), bytes.size(), index));
    EXPECT_EQ(index.encoderDelay, 576);
    EXPECT_EQ(index.encoderPadding, 1296);
    EXPECT_EQ(index.skipSamples(), 576 + platform::kMp3DecoderDelay);
    EXPECT_EQ(index.keepSamples(), 4 * 1152 - 576 - 1296);

    // A damaged tag that leaves no music at all keeps nothing (and never a negative count).
    const auto damaged = join({tagFrame(1, 4095, 4095), f});
    ASSERT_TRUE(platform::indexMp3Frames(damaged.data(), damaged.size(), index));
    EXPECT_EQ(index.keepSamples(), 0);

    // The show's music: its tag counts every audio frame found.
    const auto music = test_support::readFileBytes(kMusicMp3);
    ASSERT_FALSE(music.empty()) << kMusicMp3;
    ASSERT_TRUE(platform::indexMp3Frames(music.data(), music.size(), index));
    EXPECT_EQ(index.tagFrames, static_cast<int64_t>(index.frames.size()));
    EXPECT_EQ(index.format.sampleRate, kRate);
}

// ---- MP3 streams ---------------------------------------------------------

std::string fixture(const char* name) { return kSoundFixtures + "/" + name; }

TEST(Mp3Stream, LoopsFromTheFirstSampleWithNoGap)
{
    const auto mp3 = test_support::readFileBytes(fixture("tones.mp3"));
    const auto signal = readPcm(fixture("tones.pcm"));
    ASSERT_FALSE(mp3.empty());
    ASSERT_EQ(signal.size(), 2u * kRate);
    int error = -1;
    auto stream = platform::Mp3Stream::open(test_support::shareBytes(mp3), mp3.size(), kRate, true, error);
    ASSERT_TRUE(stream);
    EXPECT_EQ(error, platform::kSoundOk);
    const auto out = test_support::readStreamFrames(*stream, 3 * kRate + 1000, 1000);
    ASSERT_EQ(out.size(), 2u * (3 * kRate + 1000));
    // The signal starts at full level, so the very first samples show any delay.
    EXPECT_GT(std::abs(out[0]), 8000);
    // Each pass decodes the same samples: the period is exactly the signal's length.
    for (size_t i = 0; i < 2u * 2 * kRate; ++i)
        ASSERT_EQ(out[i], out[i + 2 * kRate]) << "sample " << i;
    // And they are the signal, within the coding noise (an RMS error under a tenth).
    double error2 = 0, level2 = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double want = signal[i % signal.size()];
        error2 += (out[i] - want) * (out[i] - want);
        level2 += want * want;
    }
    EXPECT_LT(std::sqrt(error2 / level2), 0.1);
}

TEST(Mp3Stream, WithoutLoopingItEndsAfterTheLastSample)
{
    const auto mp3 = test_support::readFileBytes(fixture("tones.mp3"));
    int error = -1;
    auto stream = platform::Mp3Stream::open(test_support::shareBytes(mp3), mp3.size(), kRate, false, error);
    ASSERT_TRUE(stream);
    const auto out = test_support::readStreamFrames(*stream, 4 * kRate, 4096);
    EXPECT_EQ(out.size() / 2, size_t{kRate});
    EXPECT_TRUE(stream->ended());
    stream->rewind();
    EXPECT_FALSE(stream->ended());
    EXPECT_EQ(test_support::readStreamFrames(*stream, 100, 100), std::vector<int16_t>(out.begin(), out.begin() + 200));
}

// The show's music around its loop twice: every pass has the tag's count of
// samples, the seam has no gap, and the samples are the Linux decoder's.
TEST(Mp3Stream, TheShowsMusicLoopsAtTheTagsLengthLikeTheLinuxDecoder)
{
    const auto music = test_support::readFileBytes(kMusicMp3);
    platform::Mp3FrameIndex index;
    ASSERT_TRUE(platform::indexMp3Frames(music.data(), music.size(), index));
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

// 22050 Hz mono comes out as 44100 Hz stereo at the same pitch, and at 48000 Hz
// the show's music gives a pass of the same duration.
TEST(Mp3Stream, ConvertsOtherRatesAndMono)
{
    const auto mp3 = test_support::readFileBytes(fixture("mono22050.mp3"));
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

    const auto tones = test_support::readFileBytes(fixture("tones.mp3"));
    auto fast = platform::Mp3Stream::open(test_support::shareBytes(tones), tones.size(), 48000, false, error);
    ASSERT_TRUE(fast);
    EXPECT_NEAR(static_cast<double>(test_support::readStreamFrames(*fast, 3 * 48000, 4096).size() / 2), 48000.0, 2.0);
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
    EXPECT_EQ(error, platform::kSoundUnknownFormat);
    EXPECT_FALSE(platform::Mp3Stream::open(test_support::shareBytes(text), 0, kRate, true, error));
}

// Damaged files never make a read spin: every read returns soon, and a stream
// either goes on giving samples or ends. The inputs: the fuzzers' stalled
// ones; a tag that trims away all there is (the stream ends); the show's music
// with noise after its first frames (it loops what decodes).
TEST(Mp3Stream, DamagedDataEndsOrLoopsWhatDecodesWithoutHanging)
{
    const std::string corpus = kMp3CorpusDir;
    struct Input {
        std::string name;
        std::vector<uint8_t> bytes;
        enum { EndsOrPlays, Ends, PlaysOn } outcome;
    };
    std::vector<Input> inputs;
    for (const char* name : {"damaged_tag_endless_loop.mp3", "stalled_59866ea7.mp3", "stalled_857256ec.mp3",
                             "stalled_8aa56ed7.mp3", "stalled_930f9553.mp3", "stalled_a8ec0339.mp3",
                             "stalled_ab242bbf.mp3", "stalled_affeaa4b.mp3", "stalled_e5f6fc97.mp3"}) {
        inputs.push_back({name, test_support::readFileBytes(corpus + "/" + name), Input::EndsOrPlays});
        ASSERT_FALSE(inputs.back().bytes.empty()) << name;
    }
    inputs.push_back({"a tag that trims everything", join({tagFrame(1, 4095, 4095), frame(), frame()}), Input::Ends});
    auto noisy = test_support::readFileBytes(kMusicMp3);
    noisy.resize(20000);
    std::mt19937 random(3);
    for (size_t i = 5000; i < noisy.size(); ++i)
        noisy[i] = static_cast<uint8_t>(random());
    inputs.push_back({"the music with noise after 5000 bytes", noisy, Input::PlaysOn});

    for (const Input& input : inputs) {
        for (int rate : {kRate, 48000}) {
            int error = 0;
            auto stream = platform::Mp3Stream::open(test_support::shareBytes(input.bytes), input.bytes.size(), rate, true, error);
            if (!stream) {
                EXPECT_EQ(input.outcome, Input::EndsOrPlays) << input.name;
                EXPECT_EQ(error, platform::kSoundUnknownFormat) << input.name;
                continue;
            }
            const auto begin = std::chrono::steady_clock::now();
            std::vector<int16_t> out(2 * 4096);
            size_t total = 0, last = 0;
            for (int i = 0; i < 50; ++i)
                total += last = stream->read(out.data(), 4096);
            EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10)) << input.name;
            EXPECT_TRUE(stream->ended() || last > 0) << input.name << " at " << rate;
            if (input.outcome == Input::Ends) {
                EXPECT_TRUE(stream->ended()) << input.name << " at " << rate;
            }
            if (input.outcome == Input::PlaysOn) {
                EXPECT_EQ(total, size_t{50 * 4096}) << input.name << " at " << rate;
            }
        }
    }
}

// ---- The service ---------------------------------------------------------

// Each test leaves the service closed.
class Win32Sound : public ::testing::Test {
protected:
    void TearDown() override { sound.close(); }
    platform::Sound& sound = platform::win32::systemSound();
};

// With a device or without one (Wine on a machine with no sound card), init
// works and the output pulls what plays: a one-second stream that does not
// loop runs to its end and frees its channel.
TEST_F(Win32Sound, PlaysAStreamThroughTheDeviceOrSilently)
{
    EXPECT_GE(sound.version(), 3.33f);
    ASSERT_TRUE(sound.init(kRate, 32)) << sound.error();
    EXPECT_FALSE(sound.init(kRate, 32));
    EXPECT_EQ(sound.error(), platform::kSoundAlreadyInitialised);

    const auto mp3 = test_support::readFileBytes(fixture("tones.mp3"));
    platform::SoundStream* stream = sound.openStream(test_support::shareBytes(mp3), mp3.size(), platform::StreamLoop::Off);
    ASSERT_TRUE(stream);
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(sound.playStream(platform::kAnyFreeChannel, stream), 0);
    EXPECT_TRUE(sound.setPan(0, platform::kStereoPan));
    EXPECT_EQ(sound.playStream(platform::kAnyFreeChannel, stream), -1); // it plays already
    EXPECT_EQ(sound.error(), platform::kSoundPlayFailed);
    int channel = -1;
    while (channel < 0 && std::chrono::steady_clock::now() - begin < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        channel = sound.playStream(platform::kAnyFreeChannel, stream);
    }
    EXPECT_EQ(channel, 0) << "the output never took the stream to its end";

    // The show's music, looping, as the music player starts it; then close and start again.
    const auto music = test_support::readFileBytes(kMusicMp3);
    platform::SoundStream* show = sound.openStream(test_support::shareBytes(music), music.size(), platform::StreamLoop::Normal);
    ASSERT_TRUE(show);
    EXPECT_EQ(sound.playStream(platform::kAnyFreeChannel, show), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sound.close();
    ASSERT_TRUE(sound.init(kRate, 32));
    EXPECT_EQ(sound.playStream(platform::kAnyFreeChannel, show), -1); // handles died with close()
    EXPECT_EQ(sound.error(), platform::kSoundInvalidParameter);
}

// No module player on this system: a song fails to load with the code the
// Linux service gives for a module it cannot play, and nothing else breaks.
TEST_F(Win32Sound, ModuleSongsFailToLoadCleanly)
{
    EXPECT_FALSE(sound.loadSong(fixture("tones.mp3").c_str()));
    EXPECT_EQ(sound.error(), platform::kSoundNotInitialised);
    ASSERT_TRUE(sound.init(kRate, 32));
    EXPECT_FALSE(sound.loadSong(fixture("tones.mp3").c_str()));
    EXPECT_EQ(sound.error(), platform::kSoundUnknownFormat);
    EXPECT_FALSE(sound.loadSong(fixture("no such song.xm").c_str()));
    EXPECT_EQ(sound.error(), platform::kSoundFileNotFound);
    EXPECT_FALSE(sound.playSong(nullptr));
    EXPECT_FALSE(sound.setZxxCallback(nullptr, nullptr));
    EXPECT_EQ(sound.error(), platform::kSoundInvalidParameter);
}

} // namespace

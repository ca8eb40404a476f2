// The sound service end to end on SDL's disk audio driver, which writes every
// mixed buffer to a file: what would have been heard, sample for sample.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "audio_check.h"
#include "mp3_builder.h"
#include "platform/module_song.h"
#include "platform/sound.h"
#include "xm_builder.h"
#include "tests/support/stream_reading.h"

namespace {

constexpr int kRate = 44100;
constexpr size_t kDeviceFrames = 1024; // the service's device buffer
constexpr size_t kLoopFrames = kRate;

// Output goes to a file; each test ends with the service closed and the
// silent driver back for whatever runs next in this process.
class DiskOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = audiocheck::tempPath("disk.raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "1", 1); // ms per buffer: far faster than real time
    }
    void TearDown() override
    {
        platform::sound().close();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::filesystem::remove(file);
        for (const auto& path : extra)
            std::filesystem::remove(path);
    }

    // Lets the output run until `frames` frames follow the first non-silent
    // one, then closes the service (which closes the file) and returns all of it.
    std::vector<int16_t> capture(size_t frames)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // A bound on time and on the file: output that never sounds must fail
        // the test, not fill the disk.
        while (std::chrono::steady_clock::now() < deadline && std::filesystem::exists(file) &&
               std::filesystem::file_size(file) < 64u << 20) {
            const auto samples = audiocheck::readSamples(file);
            if (samples.size() / 2 >= audiocheck::firstNonZeroFrame(samples) + frames + kDeviceFrames)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        platform::sound().close();
        return audiocheck::readSamples(file);
    }

    std::filesystem::path file;
    std::vector<std::filesystem::path> extra;
};

TEST_F(DiskOutput, AnMp3StreamSoundsFromItsFirstBufferAndLoopsWithNoGap)
{
    const auto signal = testmp3::twoTones(kLoopFrames, kRate);
    const auto mp3 = testmp3::encode(signal, 2, kRate);
    platform::Sound& sound = platform::sound();
    ASSERT_TRUE(sound.init(kRate, 32));
    platform::SoundStream* stream = sound.openStream(test_support::shareBytes(mp3), mp3.size(), platform::StreamLoop::Normal);
    ASSERT_TRUE(stream);
    const int channel = sound.playStream(platform::kAnyFreeChannel, stream);
    ASSERT_EQ(channel, 0);
    ASSERT_TRUE(sound.setPan(channel, platform::kStereoPan));
    const auto out = capture(3 * kLoopFrames);

    // Silence while nothing played, then the music from the first frame of a buffer on.
    const size_t start = audiocheck::firstNonZeroFrame(out);
    ASSERT_GE(out.size() / 2, start + 3 * kLoopFrames);
    EXPECT_EQ(start % kDeviceFrames, 0u);
    // Three passes, each lined up with the signal: no gap at the start or at the loop.
    EXPECT_EQ(audiocheck::firstMismatch(out, start, signal, 0, 3 * kLoopFrames, 64), -1);
}

TEST_F(DiskOutput, PanPlacesAStreamBetweenTheSides)
{
    const auto signal = testmp3::twoTones(kLoopFrames, kRate);
    const auto mp3 = testmp3::encode(signal, 2, kRate);
    platform::Sound& sound = platform::sound();
    ASSERT_TRUE(sound.init(kRate, 4));
    platform::SoundStream* stream = sound.openStream(test_support::shareBytes(mp3), mp3.size(), platform::StreamLoop::Normal);
    const int channel = sound.playStream(2, stream);
    ASSERT_EQ(channel, 2);
    ASSERT_TRUE(sound.setPan(channel, 0)); // hard left, as soon as it plays
    const auto out = capture(kLoopFrames / 2);
    const size_t start = audiocheck::firstNonZeroFrame(out);
    ASSERT_GE(out.size() / 2, start + kLoopFrames / 2);
    for (size_t i = start; i < start + kLoopFrames / 2; ++i)
        ASSERT_EQ(out[2 * i + 1], 0) << "frame " << i;
    auto leftOnly = signal;
    for (size_t i = 0; i < leftOnly.size(); i += 2)
        leftOnly[i + 1] = 0;
    EXPECT_EQ(audiocheck::firstMismatch(out, start, leftOnly, 0, kLoopFrames / 2), -1);
}

// The song's Z commands reach the callback on the audio thread, in order, and
// the output is sample for sample the song without them.
std::vector<uint8_t> zxxParams;
std::vector<platform::SoundSong*> zxxSongs;
std::thread::id zxxThread;

void recordZxx(platform::SoundSong* song, uint8_t parameter)
{
    zxxParams.push_back(parameter);
    zxxSongs.push_back(song);
    zxxThread = std::this_thread::get_id();
}

testxm::Song song(bool withZ)
{
    testxm::Song s;
    s.orders = {0, 1};
    s.cell(0, 0, 0) = {49, 1, 0, 0, 0};
    s.cell(0, 4, 1) = {56, 1, 0, 0, 0};
    s.cell(1, 8, 0) = {44, 1, 0, 0, 0};
    if (withZ) {
        s.cell(0, 3, 0) = {0, 0, 0, 35, 0x00};
        s.cell(0, 3, 1) = {0, 0, 0, 35, 0x20};
        s.cell(1, 8, 0).effect = 35, s.cell(1, 8, 0).param = 0x00;
        s.cell(1, 12, 1) = {0, 0, 0, 35, 0x99};
    }
    return s;
}

TEST_F(DiskOutput, ASongReportsItsZCommandsOnTheAudioThreadAndSoundsAsWithoutThem)
{
    const auto path = audiocheck::tempPath("zxx.xm");
    extra.push_back(path);
    audiocheck::writeFile(path, testxm::build(song(true)));
    constexpr size_t kSongFrames = 32 * 3 * 882;

    platform::Sound& sound = platform::sound();
    ASSERT_TRUE(sound.init(kRate, 32));
    platform::SoundSong* handle = sound.loadSong(path.c_str());
    ASSERT_TRUE(handle) << "error " << sound.error();
    zxxParams.clear();
    zxxSongs.clear();
    ASSERT_TRUE(sound.setZxxCallback(handle, recordZxx));
    ASSERT_TRUE(sound.playSong(handle));
    const auto out = capture(kSongFrames + kSongFrames / 2);

    ASSERT_GE(zxxParams.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(zxxParams.begin(), zxxParams.begin() + 4),
              (std::vector<uint8_t>{0x00, 0x20, 0x00, 0x99}));
    EXPECT_EQ(zxxParams[4], 0x00); // the song repeats: the first row with Z again
    for (platform::SoundSong* s : zxxSongs)
        EXPECT_EQ(s, handle);
    EXPECT_NE(zxxThread, std::this_thread::get_id());

    const auto without = testxm::build(song(false));
    int error = -1;
    auto reference =
        platform::ModuleSong::load(without.data(), without.size(), kRate, platform::ModuleSong::End::Repeat, error);
    ASSERT_TRUE(reference);
    std::vector<int16_t> expected(2 * (kSongFrames + kSongFrames / 2));
    reference->render(expected.data(), expected.size() / 2, nullptr, nullptr);
    // The song started on a buffer boundary, its first frames possibly silent.
    const size_t start = audiocheck::firstNonZeroFrame(out) / kDeviceFrames * kDeviceFrames;
    ASSERT_GE(out.size(), 2 * start + expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(out[2 * start + i], expected[i]) << "sample " << i;
}

// No sound device: the service runs on the silent driver and everything works,
// and says so in one line; what the system's sound library printed while it
// looked for a card stays off the terminal. (On a machine with a card the ALSA
// way opens it and nothing is said.)
TEST_F(DiskOutput, WithoutADeviceItPlaysSilently)
{
    const auto signal = testmp3::twoTones(kLoopFrames / 4, kRate);
    const auto mp3 = testmp3::encode(signal, 2, kRate);
    const struct {
        const char* way;
        const char* variable;
        const char* value;
    } ways[] = {
        {"a disk file that cannot be created", "SDL_DISKAUDIOFILE", "/nonexistent-folder/out.raw"},
        {"a driver that does not exist", "SDL_AUDIODRIVER", "no-such-driver"},
        {"ALSA, with or without a card", "SDL_AUDIODRIVER", "alsa"},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        setenv(w.variable, w.value, 1);
        platform::Sound& sound = platform::sound();
        ::testing::internal::CaptureStderr();
        const bool started = sound.init(kRate, 32);
        const std::string said = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(started);
        if (!said.empty() || std::string(w.value) != "alsa") {
            EXPECT_EQ(said.rfind("sound: no sound device (", 0), 0u) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
            EXPECT_TRUE(said.ends_with("; playing silently\n")) << said;
        }
        EXPECT_EQ(sound.error(), platform::kSoundOk);
        platform::SoundStream* stream = sound.openStream(test_support::shareBytes(mp3), mp3.size(), platform::StreamLoop::Normal);
        ASSERT_TRUE(stream);
        EXPECT_EQ(sound.playStream(platform::kAnyFreeChannel, stream), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        sound.close();
    }
}

// What every system's service refuses is the contract's
// (sound_service_contract.cpp). Here: files that open but are no regular
// file, which module songs meet only here.
TEST(SoundErrors, ASongThatIsAFolderOrAFifoFailsToLoad)
{
    platform::Sound& sound = platform::sound();
    ASSERT_TRUE(sound.init(kRate, 1));
    // A folder opens like a file but is none: no song, and not taken for lack of memory.
    const auto folder = audiocheck::tempPath("folder.xm");
    std::filesystem::create_directory(folder);
    EXPECT_FALSE(sound.loadSong(folder.c_str()));
    EXPECT_EQ(sound.error(), platform::kSoundLoadFailed);
    // Nor is a FIFO, which is not waited on for a writer.
    const auto fifo = audiocheck::tempPath("fifo.xm");
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(sound.loadSong(fifo.c_str()));
    EXPECT_EQ(sound.error(), platform::kSoundLoadFailed);
    std::filesystem::remove(fifo);
    sound.close();
}

} // namespace

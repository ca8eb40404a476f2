// The music player: its messages, the version check, which files are modules,
// and what a missing or unreadable file does.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <set>
#include <string>

#include "audio_check.h"
#include "mp3_builder.h"
#include "platform/testing/recording_sound.h"
#include "platform/testing/test_backends.h"
#include "shell/demo_driver.h"
#include "shell/music_player.h"
#include "xm_builder.h"

namespace {

using platform::testing::RecordingMessageBoxes;
using platform::testing::RecordingSound;
using Calls = std::vector<std::string>;

// The texts are the sound service's table; what matters to the player is
// that each code the service sets lands on the text that describes it (the
// player shows it), that the table runs to code 19 with a text for each, and
// that everything outside it is unknown.
TEST(SoundErrorText, TheServicesCodesLandOnTheirTextsAndOthersAreUnknown)
{
    // Each row pairs a code with the exact text soundErrorText must return, trailing space
    // included.
    const struct {
        int code;
        const char* text;
    } codes[] = {
        {platform::kSoundOk, "No errors"},
        {platform::kSoundAlreadyInitialised, "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first."},
        {platform::kSoundNotInitialised, "This command failed because FSOUND_Init was not called"},
        {platform::kSoundInitFailed, "Error initializing output device."},
        {platform::kSoundPlayFailed, "Playing the sound failed."},
        {platform::kSoundFileNotFound, "File not found"},
        {platform::kSoundUnknownFormat, "Unknown file format"},
        {platform::kSoundLoadFailed, "Error loading file"},
        {platform::kSoundOutOfMemory, "Not enough memory "},
        {platform::kSoundInvalidParameter, "An invalid parameter was passed to this function"},
        {platform::kSoundNoFreeChannel, "Failed to allocate a new channel"},
        {19, "Required Mediaplayer codec is not installed"},
    };
    for (const auto& c : codes)
        EXPECT_STREQ(platform::soundErrorText(c.code), c.text) << "code " << c.code;
    std::set<std::string> texts;
    // Every code from 0 through 19 must have a real text, and the set rejects a text seen before,
    // so two codes sharing one text fail with that text named.
    for (int code = 0; code < 20; ++code) {
        const std::string text = platform::soundErrorText(code);
        EXPECT_NE(text, "Unknown error") << "code " << code;
        EXPECT_TRUE(texts.insert(text).second) << "code " << code << " repeats \"" << text << "\"";
    }
    // Codes just past the table, far past it, and negative ones down to INT_MIN must all give the
    // fallback text, so the lookup has to bound both ends.
    for (int code : {20, 21, 255, 1000, INT_MAX, -1, -20, INT_MIN})
        EXPECT_STREQ(platform::soundErrorText(code), "Unknown error") << "code " << code;
}

// boxes and sound collect what the player shows and calls, and tests read and clear them between
// cases; files holds every path made so TearDown can remove it.
class MusicPlayerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // remove_all rather than remove, since some entries are folders.
        for (const auto& path : files)
            std::filesystem::remove_all(path);
    }
    // Writes the bytes to a temporary path, records it for cleanup and returns it as a string.
    std::string file(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const auto path = audiocheck::tempPath(name);
        audiocheck::writeFile(path, bytes);
        files.push_back(path);
        return path.string();
    }
    // 8192 frames of the two tones at 44100 Hz, about 0.19 s, enough to open as a stream.
    static std::vector<uint8_t> mp3() { return testmp3::encode(testmp3::twoTones(8192, 44100), 2, 44100); }
    static std::vector<uint8_t> xm()
    {
        testxm::Song song;
        // A one-cell song, enough to load as a module.
        song.cell(0, 0, 0) = {49, 1, 0, 35, 0};
        return testxm::build(song);
    }

    RecordingMessageBoxes boxes;
    RecordingSound sound;
    std::vector<std::filesystem::path> files;
};

TEST_F(MusicPlayerTest, RefusesAServiceOlderThan333)
{
    // The largest float below 3.33f must be refused, so the check has to compare against exactly
    // 3.33f.
    const float justBelow = std::nextafter(3.33f, 0.0f);
    const struct {
        float version;
        bool accepted;
    } cases[] = {{3.32f, false}, {justBelow, false}, {0.0f, false}, {3.33f, true}, {3.5f, true}};
    const std::string path = file("version.mp3", mp3());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // Overrides the version the recording service reports; it is reset after the loop.
        sound.reportedVersion = c.version;
        sound.calls.clear();
        boxes.boxes.clear();
        MusicPlayer player;
        // Each test calls clear on a new player before open.
        player.clear();
        EXPECT_EQ(player.open(path.c_str()), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(boxes.boxes.empty());
            // The version query comes first, then the init.
            EXPECT_EQ(sound.calls[1], "init 44100 32");
            EXPECT_TRUE(player.streamHandle);
        } else {
            // A refused version stops open before init.
            EXPECT_EQ(sound.calls, Calls{"version"}); // nothing else is touched
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].caption, "Sound Error");
            EXPECT_FALSE(boxes.boxes[0].owned);
            const std::string text = boxes.boxes[0].text;
            const std::string start = "Wrong FMOD version, please download the latest from ";
            // Only the prefix is compared; the assertion before it makes sure more text follows.
            ASSERT_GT(text.size(), start.size());
            EXPECT_EQ(text.substr(0, start.size()), start);
        }
        // Closing after each case lets the next open init again; an init while still open fails.
        sound.close();
    }
    // The real service passes the check.
    sound.reportedVersion.reset();
    // With the override reset, the service's own version must pass the same check.
    EXPECT_GE(sound.version(), 3.33f);
}

TEST_F(MusicPlayerTest, AnMp3IsStreamedInALoopAtFullStereo)
{
    const auto bytes = mp3();
    const std::string path = file("music.mp3", bytes);
    MusicPlayer player;
    player.clear();
    ASSERT_TRUE(player.open(path.c_str()));
    EXPECT_TRUE(player.streamHandle);
    EXPECT_FALSE(player.songHandle);
    // With only a stream open, no setZxxCallback call appears in the expected calls.
    player.setZxxCallback(onZxx); // no song: nothing is installed
    ASSERT_TRUE(player.play());
    // Order: version, init, the stream opened from the file's byte count with looping, play, then
    // pan.
    EXPECT_EQ(sound.calls, (Calls{"version", "init 44100 32", "openStream " + std::to_string(bytes.size()) + " loop",
                                  "playStream -1", "setPan 0 -1"}));
    EXPECT_TRUE(boxes.boxes.empty());
}

// Only "xm" and "XM" name a module; anything else is read as a stream.
TEST_F(MusicPlayerTest, TheLastTwoCharactersChooseModuleOrStream)
{
    const auto module = xm();
    const struct {
        const char* name;
        bool isModule;
    } cases[] = {{"song.xm", true}, {"song.XM", true}, {"song.Xm", false}, {"song.xM", false}, {"songxm", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same module bytes under each name, so only the name picks the path taken.
        const std::string path = file(c.name, module);
        sound.calls.clear();
        boxes.boxes.clear();
        MusicPlayer player;
        player.clear();
        ASSERT_TRUE(player.open(path.c_str()));
        player.setZxxCallback(onZxx);
        const bool played = player.play();
        if (c.isModule) {
            EXPECT_TRUE(player.songHandle);
            EXPECT_TRUE(played);
            // A module is loaded by path, not by bytes, and its callback is set before play.
            EXPECT_EQ(sound.calls, (Calls{"version", "init 44100 32", "loadSong " + path, "setZxxCallback set",
                                          "playSong"}));
        } else {
            // Read as MP3, which it is not: nothing to play.
            EXPECT_FALSE(player.streamHandle);
            EXPECT_FALSE(played);
            // The stream path reads the bytes; index 2 follows version and init.
            EXPECT_EQ(sound.calls[2], "openStream " + std::to_string(module.size()) + " loop");
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, "Tried to play a song before loading anything!");
            EXPECT_EQ(boxes.boxes[0].caption, "Sound Error");
        }
        sound.close();
    }
}

// Files that give nothing to play: open still succeeds, play reports it.
TEST_F(MusicPlayerTest, NothingToPlayIsReportedAtPlay)
{
    const auto folder = audiocheck::tempPath("folder.mp3");
    std::filesystem::create_directory(folder);
    files.push_back(folder);
    // FIFOs with no writer: refused at once, never waited on.
    const auto fifo = audiocheck::tempPath("fifo.mp3"), fifoXm = audiocheck::tempPath("fifo.xm");
    for (const auto& path : {fifo, fifoXm}) {
        // mkfifo fails on an existing path, so leftovers from an earlier run are removed first.
        std::filesystem::remove(path);
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        files.push_back(path);
    }
    // printed is what open writes to stderr: the stream cases that fail to open print an error and
    // a reason, while modules and files that exist but do not decode print nothing.
    const struct {
        std::string what;
        std::string path;
        std::string printed;
    } cases[] = {
        {"missing", audiocheck::tempPath("missing.mp3").string(), "Error!\nFile Not Found\n"},
        {"empty name", "", "Error!\nFile Not Found\n"},
        {"one-character name", "m", "Error!\nFile Not Found\n"},
        {"a folder", folder.string(), "Error!\nError loading file\n"},
        {"a FIFO", fifo.string(), "Error!\nError loading file\n"},
        {"a module that is a FIFO", fifoXm.string(), ""},
        {"empty file", file("empty.mp3", {}), ""},
        {"not MP3", file("text.mp3", std::vector<uint8_t>(4000, 'z')), ""},
        {"a module that does not load", file("text.xm", std::vector<uint8_t>(4000, 'z')), ""},
        {"a module that is missing", audiocheck::tempPath("missing.xm").string(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.boxes.clear();
        MusicPlayer player;
        player.clear();
        ::testing::internal::CaptureStderr();
        const bool opened = player.open(c.path.c_str());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.printed);
        // open succeeds in every case; the failure shows only at play, as one box.
        EXPECT_TRUE(opened);
        EXPECT_FALSE(player.streamHandle);
        EXPECT_FALSE(player.songHandle);
        EXPECT_FALSE(player.play());
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "Tried to play a song before loading anything!");
        EXPECT_EQ(boxes.boxes[0].caption, "Sound Error");
        EXPECT_FALSE(boxes.boxes[0].owned);
        sound.close();
    }
}

// Output that cannot start and a stream that cannot play: the service's
// error text, then the service is closed.
TEST_F(MusicPlayerTest, ServiceFailuresShowTheirTextAndClose)
{
    const std::string path = file("fail.mp3", mp3());
    // Initialising the service first makes open's own init fail with the already-initialised text,
    // after which the player closes the service.
    ASSERT_TRUE(platform::sound().init(22050, 4)); // someone got there first
    MusicPlayer player;
    player.clear();
    EXPECT_FALSE(player.open(path.c_str()));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first.");
    EXPECT_EQ(boxes.boxes[0].caption, "Sound Error");
    EXPECT_EQ(sound.calls.back(), "close");

    boxes.boxes.clear();
    // After that close, the same player opens the file again.
    ASSERT_TRUE(player.open(path.c_str()));
    ASSERT_TRUE(player.streamHandle);
    // The stream is already playing on channel 5, so the play call made by player.play fails;
    // calls are cleared so only play's calls are checked.
    ASSERT_EQ(platform::sound().playStream(5, player.streamHandle), 5); // already playing
    sound.calls.clear();
    EXPECT_FALSE(player.play());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Playing the sound failed.");
    EXPECT_EQ(sound.calls, (Calls{"playStream -1", "error", "close"}));
}

TEST(OnZxx, Z00RaisesTheFlagAndAnyOtherLowersIt)
{
    // flashFlag is shared driver state, so it is set explicitly before each check.
    driverState().flashFlag = false;
    onZxx(nullptr, 0x00);
    EXPECT_TRUE(driverState().flashFlag);
    onZxx(nullptr, 0x01);
    EXPECT_FALSE(driverState().flashFlag);
    driverState().flashFlag = true;
    onZxx(nullptr, 0xFF);
    EXPECT_FALSE(driverState().flashFlag);
    // Repeated 0x00 keeps the flag raised.
    onZxx(nullptr, 0x00);
    onZxx(nullptr, 0x00);
    EXPECT_TRUE(driverState().flashFlag);
}

} // namespace

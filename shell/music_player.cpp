#include "shell/music_player.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/message_box.h"

namespace {

// The oldest sound service version the player works with (a float, compared as one).
constexpr float kMinSoundVersion = 3.33f;
constexpr int kMixRate = 44100;   // samples per second
constexpr int kSoundChannels = 32; // stream channels
constexpr const char* kVersionText =
    "Wrong FMOD version, please download the latest from https://sound.example.org/latest";

void soundError(const char* text)
{
    platform::messageBox(text, "Sound Error", platform::MessageIcon::Error);
}

// "xm" or "XM" as the last two characters, exactly these two spellings.
bool namesModule(const char* path)
{
    const size_t length = std::strlen(path);
    if (length < 2)
        return false;
    const char* end = path + length - 2;
    return std::strcmp(end, "xm") == 0 || std::strcmp(end, "XM") == 0;
}

} // namespace

void MusicPlayer::clear()
{
    streamHandle = nullptr;
    songHandle = nullptr;
}

bool MusicPlayer::open(const char* path)
{
    platform::Sound& sound = platform::sound();
    if (sound.version() < kMinSoundVersion) {
        soundError(kVersionText);
        return false;
    }
    if (!sound.init(kMixRate, kSoundChannels)) {
        soundError(platform::soundErrorText(sound.error()));
        sound.close();
        return false;
    }

    if (namesModule(path)) {
        streamHandle = nullptr;
        songHandle = sound.loadSong(path); // a song that did not load is reported by play()
        return true;
    }

    // A folder, anything but a regular file, or a file larger than music of the
    // show's length (a few megabytes) can ever be, must not pass for music.
    constexpr uint64_t kMaxMusicBytes = uint64_t{256} << 20;
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    std::string reason;
    if (!platform::readWholeFile(path, *bytes, reason, kMaxMusicBytes)) {
        // Only a file that cannot even be opened is "not found".
        const bool found = platform::canOpenForReading(path);
        std::fprintf(stderr, "Error!\n%s\n", found ? "Error loading file" : "File Not Found");
        if (found) {
            streamHandle = nullptr;
            songHandle = nullptr;
        }
        sound.close();
        return true;
    }
    bytes->reserve(1); // an empty file still has an address for the stream
    streamSize = bytes->size();
    // The stream shares the vector that holds the bytes, for the rest of the run.
    streamData = std::shared_ptr<const uint8_t[]>(bytes, bytes->data());
    streamHandle = sound.openStream(streamData, streamSize, platform::StreamLoop::Normal);
    songHandle = nullptr;
    return true;
}

void MusicPlayer::setZxxCallback(platform::ZxxCallback callback)
{
    if (songHandle)
        platform::sound().setZxxCallback(songHandle, callback);
}

bool MusicPlayer::play()
{
    platform::Sound& sound = platform::sound();
    if (streamHandle) {
        const int channel = sound.playStream(platform::kAnyFreeChannel, streamHandle);
        if (channel == -1) {
            soundError(platform::soundErrorText(sound.error()));
            sound.close();
            return false;
        }
        // Full stereo: the stream plays at full volume on both sides.
        sound.setPan(channel, platform::kStereoPan);
        return true;
    }
    if (songHandle) {
        sound.playSong(songHandle);
        return true;
    }
    soundError("Tried to play a song before loading anything!");
    return false;
}

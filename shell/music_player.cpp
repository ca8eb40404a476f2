#include "shell/music_player.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "platform/message_box.h"
#include "shell/demo_driver.h"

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
        soundError(fmodErrorText(sound.error()));
        sound.close();
        return false;
    }

    if (namesModule(path)) {
        streamHandle = nullptr;
        songHandle = sound.loadSong(path); // a song that did not load is reported by play()
        return true;
    }

    FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::printf("Error!\n");
        std::printf("File Not Found\n");
        sound.close();
        return true;
    }
    // The size comes from seeking to the end; a path that names a folder (whose
    // end reads as the largest position there is), or a file that shrinks while
    // it is read, must not pass for music. Music of the show's length is a few
    // megabytes, so anything past kMaxMusicBytes is refused before allocating.
    constexpr long kMaxMusicBytes = 256L << 20;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    ok = size >= 0 && size <= kMaxMusicBytes && std::fseek(file, 0, SEEK_SET) == 0;
    std::shared_ptr<uint8_t[]> block;
    if (ok) {
        block.reset(new (std::nothrow) uint8_t[size > 0 ? size : 1]);
        ok = block != nullptr && std::fread(block.get(), 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
    }
    std::fclose(file);
    if (!ok) {
        std::printf("Error!\n");
        std::printf("Error loading file\n");
        streamHandle = nullptr;
        songHandle = nullptr;
        sound.close();
        return true;
    }
    streamData = std::move(block);
    streamSize = static_cast<size_t>(size);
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
            soundError(fmodErrorText(sound.error()));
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

void onZxx(platform::SoundSong*, uint8_t parameter) { flashFlag = parameter == 0; }

const char* fmodErrorText(int code)
{
    static const char* const texts[] = {
        "No errors",
        "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first.",
        "This command failed because FSOUND_Init was not called",
        "Error initializing output device.",
        "The output device is already in use and cannot be reused.",
        "Playing the sound failed.",
        "Soundcard does not support the features needed for this soundsystem (16bit stereo output)",
        "Error setting cooperative level for hardware.",
        "Error creating hardware sound buffer.",
        "File not found",
        "Unknown file format",
        "Error loading file",
        "Not enough memory ",
        "The version number of this file format is not supported",
        "An invalid parameter was passed to this function",
        "Tried to use an EAX command on a non EAX enabled channel or output.",
        "Tried to use an advanced EAX2 command on a non EAX2 enabled channel or output.",
        "Failed to allocate a new channel",
        "Recording not supported on this device",
        "Required Mediaplayer codec is not installed",
    };
    if (code < 0 || code >= static_cast<int>(std::size(texts)))
        return "Unknown error";
    return texts[code];
}

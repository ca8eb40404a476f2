// The sound service on SDL2 audio: one output device, 16-bit stereo, fed by a
// mixer callback on SDL's audio thread that adds up the stream channels and
// the playing songs.

#include "platform/sdl/sdl_sound.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/mpg123/mp3_stream.h"
#include "platform/files.h"
#include "platform/openmpt/module_song.h"
#include "platform/stderr_hold.h"

namespace platform {

struct SoundStream {
    std::unique_ptr<Mp3Stream> mp3;
    int channel = -1; // the channel it plays on, or -1
};

struct SoundSong {
    std::unique_ptr<ModuleSong> module;
    bool playing = false;
    ZxxCallback callback = nullptr;
};

namespace sdl {

namespace {

// What version() reports: new enough for every caller we have.
constexpr float kSoundVersion = 3.40f;
constexpr int kMinMixRate = 8000;
constexpr int kMaxMixRate = 192000;
constexpr int kMaxChannels = 256;
constexpr Uint16 kDeviceFrames = 1024; // frames per device buffer: 23 ms at 44100 Hz

struct Channel {
    SoundStream* stream = nullptr;
    int pan = kCentrePan;
};

// Reads a whole file. On failure returns false with a SoundError code: a
// file that cannot be opened is not found; a folder, anything but a regular
// file, or one that cannot be read failed to load.
bool readFile(const char* path, std::vector<uint8_t>& bytes, int& error)
{
    std::string reason;
    try {
        if (platform::readWholeFile(path, bytes, reason))
            return true;
    } catch (const std::bad_alloc&) {
        error = kSoundOutOfMemory;
        return false;
    }
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        error = errno == ENOMEM ? kSoundOutOfMemory : kSoundFileNotFound;
        return false;
    }
    std::fclose(file);
    error = kSoundLoadFailed;
    return false;
}

class SdlSound final : public Sound {
public:
    ~SdlSound() override { close(); }

    float version() override
    {
        error_ = kSoundOk;
        return kSoundVersion;
    }

    bool init(int mixRate, int channels) override;
    int error() override { return error_; }
    void close() override;
    SoundStream* openStream(std::shared_ptr<const uint8_t[]> bytes, size_t size, StreamLoop loop) override;
    int playStream(int channel, SoundStream* stream) override;
    bool setPan(int channel, int pan) override;
    SoundSong* loadSong(const char* path) override;
    bool playSong(SoundSong* song) override;
    bool setZxxCallback(SoundSong* song, ZxxCallback callback) override;

private:
    static void audioCallback(void* self, Uint8* buffer, int bytes)
    {
        static_cast<SdlSound*>(self)->mix(reinterpret_cast<int16_t*>(buffer), static_cast<size_t>(bytes) / 4);
    }
    static void onZ(const ZEvent& event, void* context)
    {
        auto* song = static_cast<SoundSong*>(context);
        if (song->callback)
            song->callback(song, event.param);
    }

    SDL_AudioDeviceID openDevice();
    void mix(int16_t* out, size_t frames);
    void startOutput();
    bool fail(int code)
    {
        error_ = code;
        return false;
    }
    bool owns(const SoundStream* stream) const
    {
        return stream && std::any_of(streams_.begin(), streams_.end(), [&](auto& s) { return s.get() == stream; });
    }
    bool owns(const SoundSong* song) const
    {
        return song && std::any_of(songs_.begin(), songs_.end(), [&](auto& s) { return s.get() == song; });
    }

    int error_ = kSoundOk;
    bool initialised_ = false;
    bool audioSubsystem_ = false; // we started SDL's audio subsystem
    bool audioDriver_ = false;    // we started the silent driver by hand (the subsystem would not start)
    bool outputRunning_ = false;
    SDL_AudioDeviceID device_ = 0;
    int mixRate_ = 0;
    std::vector<Channel> channels_;
    std::vector<std::unique_ptr<SoundStream>> streams_;
    std::vector<std::unique_ptr<SoundSong>> songs_;
    // The audio thread's work space, sized at init.
    std::vector<int32_t> sum_;
    std::vector<int16_t> part_;
};

SDL_AudioDeviceID SdlSound::openDevice()
{
    SDL_AudioSpec want{};
    want.freq = mixRate_;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = audioCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device really takes.
    return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
}

bool SdlSound::init(int mixRate, int channels)
{
    if (initialised_)
        return fail(kSoundAlreadyInitialised);
    if (mixRate < kMinMixRate || mixRate > kMaxMixRate || channels < 1 || channels > kMaxChannels)
        return fail(kSoundInvalidParameter);
    mixRate_ = mixRate;
    sum_.assign(2 * kDeviceFrames, 0);
    part_.assign(2 * kDeviceFrames, 0);
    channels_.assign(static_cast<size_t>(channels), Channel{});

    // The system's sound library prints a screenful of complaints when there
    // is no card. They are dropped when the silent output takes over, and
    // passed on when a device opens or nothing does.
    StderrHold probing;
    audioSubsystem_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (audioSubsystem_)
        device_ = openDevice();
    if (device_) {
        probing.release(true);
    } else {
        // A machine without a sound card: the show goes on without sound.
        const std::string reason = SDL_GetError();
        // Within a running subsystem this only swaps the driver; without one,
        // close() has to stop the driver itself.
        const bool silentDriver = SDL_AudioInit("dummy") == 0;
        audioDriver_ = silentDriver && !audioSubsystem_;
        if (silentDriver)
            device_ = openDevice();
        probing.release(!device_);
        std::fprintf(stderr, "sound: no sound device (%s); playing silently\n", reason.c_str());
    }
    if (!device_) {
        std::fprintf(stderr, "sound: no silent output either (%s)\n", SDL_GetError());
        close();
        return fail(kSoundInitFailed);
    }
    initialised_ = true;
    error_ = kSoundOk;
    return true;
}

void SdlSound::close()
{
    if (device_)
        SDL_CloseAudioDevice(device_); // waits for the audio thread to finish
    device_ = 0;
    outputRunning_ = false;
    channels_.clear();
    streams_.clear();
    songs_.clear();
    if (audioSubsystem_)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    else if (audioDriver_)
        SDL_AudioQuit();
    audioSubsystem_ = audioDriver_ = false;
    initialised_ = false;
    error_ = kSoundOk;
}

void SdlSound::startOutput()
{
    if (!outputRunning_) {
        SDL_PauseAudioDevice(device_, 0);
        outputRunning_ = true;
    }
}

SoundStream* SdlSound::openStream(std::shared_ptr<const uint8_t[]> bytes, size_t size, StreamLoop loop)
{
    if (!initialised_)
        return fail(kSoundNotInitialised), nullptr;
    int error = kSoundOk;
    auto mp3 = Mp3Stream::open(std::move(bytes), size, mixRate_, loop == StreamLoop::Normal, error);
    if (!mp3)
        return fail(error), nullptr;
    auto stream = std::make_unique<SoundStream>();
    stream->mp3 = std::move(mp3);
    streams_.push_back(std::move(stream));
    error_ = kSoundOk;
    return streams_.back().get();
}

int SdlSound::playStream(int channel, SoundStream* stream)
{
    if (!initialised_)
        return fail(kSoundNotInitialised), -1;
    if (!owns(stream) || channel < kAnyFreeChannel || channel >= static_cast<int>(channels_.size()))
        return fail(kSoundInvalidParameter), -1;
    // Under the lock throughout: the audio thread frees the channel of a stream that ends.
    SDL_LockAudioDevice(device_);
    int code = kSoundOk;
    if (stream->channel >= 0) {
        code = kSoundPlayFailed;
    } else if (channel == kAnyFreeChannel) {
        auto free = std::find_if(channels_.begin(), channels_.end(), [](const Channel& c) { return !c.stream; });
        channel = free == channels_.end() ? -1 : static_cast<int>(free - channels_.begin());
        if (channel < 0)
            code = kSoundNoFreeChannel;
    }
    if (code == kSoundOk) {
        Channel& target = channels_[static_cast<size_t>(channel)];
        if (target.stream)
            target.stream->channel = -1; // what played there stops
        stream->mp3->rewind();
        stream->channel = channel;
        target.stream = stream;
        target.pan = kCentrePan;
    }
    SDL_UnlockAudioDevice(device_);
    if (code != kSoundOk)
        return fail(code), -1;
    startOutput();
    error_ = kSoundOk;
    return channel;
}

bool SdlSound::setPan(int channel, int pan)
{
    if (!initialised_)
        return fail(kSoundNotInitialised);
    if (channel < 0 || channel >= static_cast<int>(channels_.size()) || pan < kStereoPan || pan > 255)
        return fail(kSoundInvalidParameter);
    SDL_LockAudioDevice(device_);
    channels_[static_cast<size_t>(channel)].pan = pan;
    SDL_UnlockAudioDevice(device_);
    error_ = kSoundOk;
    return true;
}

SoundSong* SdlSound::loadSong(const char* path)
{
    if (!initialised_)
        return fail(kSoundNotInitialised), nullptr;
    if (!path)
        return fail(kSoundInvalidParameter), nullptr;
    std::vector<uint8_t> bytes;
    int error = kSoundOk;
    if (!readFile(path, bytes, error))
        return fail(error), nullptr;
    auto module = ModuleSong::load(bytes.data(), bytes.size(), mixRate_, ModuleSong::End::Repeat, error);
    if (!module)
        return fail(error), nullptr;
    auto song = std::make_unique<SoundSong>();
    song->module = std::move(module);
    songs_.push_back(std::move(song));
    error_ = kSoundOk;
    return songs_.back().get();
}

bool SdlSound::playSong(SoundSong* song)
{
    if (!initialised_)
        return fail(kSoundNotInitialised);
    if (!owns(song))
        return fail(kSoundInvalidParameter);
    SDL_LockAudioDevice(device_);
    if (!song->playing) {
        song->module->restart();
        song->playing = true;
    }
    SDL_UnlockAudioDevice(device_);
    startOutput();
    error_ = kSoundOk;
    return true;
}

bool SdlSound::setZxxCallback(SoundSong* song, ZxxCallback callback)
{
    if (!initialised_)
        return fail(kSoundNotInitialised);
    if (!owns(song))
        return fail(kSoundInvalidParameter);
    SDL_LockAudioDevice(device_);
    song->callback = callback;
    SDL_UnlockAudioDevice(device_);
    error_ = kSoundOk;
    return true;
}

// On the audio thread, with the device lock held.
void SdlSound::mix(int16_t* out, size_t frames)
{
    const size_t block = sum_.size() / 2;
    while (frames > 0) {
        const size_t n = std::min(frames, block);
        std::fill_n(sum_.begin(), 2 * n, 0);
        for (Channel& channel : channels_) {
            if (!channel.stream)
                continue;
            const size_t got = channel.stream->mp3->read(part_.data(), n);
            // kStereoPan: both sides as they are; otherwise a balance in 255ths.
            const int32_t left = channel.pan == kStereoPan ? 255 : 255 - channel.pan;
            const int32_t right = channel.pan == kStereoPan ? 255 : channel.pan;
            for (size_t i = 0; i < got; ++i) {
                sum_[2 * i] += part_[2 * i] * left / 255;
                sum_[2 * i + 1] += part_[2 * i + 1] * right / 255;
            }
            if (got < n) { // the stream has ended: its channel is free again
                channel.stream->channel = -1;
                channel.stream = nullptr;
            }
        }
        for (auto& song : songs_) {
            if (!song->playing)
                continue;
            const size_t got = song->module->render(part_.data(), n, onZ, song.get());
            for (size_t i = 0; i < 2 * got; ++i)
                sum_[i] += part_[i];
            if (got < n)
                song->playing = false;
        }
        for (size_t i = 0; i < 2 * n; ++i)
            out[i] = static_cast<int16_t>(std::clamp<int32_t>(sum_[i], INT16_MIN, INT16_MAX));
        out += 2 * n;
        frames -= n;
    }
}

} // namespace

Sound& systemSound()
{
    static SdlSound sound;
    return sound;
}

} // namespace sdl
} // namespace platform

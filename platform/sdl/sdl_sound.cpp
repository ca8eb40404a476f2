// The sound output on SDL2 audio: one output device, 16-bit stereo, whose
// callback on SDL's audio thread pulls from the mixer.

#include <SDL.h>

#include <cstdio>
#include <string>

#include "platform/core/mixer.h"
#include "platform/port.h"
#include "platform/stderr_hold.h"

namespace platform::sdl {

namespace {

constexpr Uint16 kDeviceFrames = 1024; // frames per device buffer: 23 ms at 44100 Hz

class SdlOutput final : public SoundOutput {
public:
    bool open(int mixRate, Mixer& mixer) override;
    void start() override;
    void close() override;

private:
    static void audioCallback(void* mixer, Uint8* buffer, int bytes)
    {
        static_cast<Mixer*>(mixer)->mix(reinterpret_cast<int16_t*>(buffer), static_cast<size_t>(bytes) / 4);
    }
    SDL_AudioDeviceID openDevice(int mixRate, Mixer& mixer);

    bool audioSubsystem_ = false; // we started SDL's audio subsystem
    bool audioDriver_ = false;    // we started the silent driver by hand (the subsystem would not start)
    bool running_ = false;
    SDL_AudioDeviceID device_ = 0;
};

SDL_AudioDeviceID SdlOutput::openDevice(int mixRate, Mixer& mixer)
{
    SDL_AudioSpec want{};
    want.freq = mixRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = audioCallback;
    want.userdata = &mixer;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device really takes.
    return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
}

bool SdlOutput::open(int mixRate, Mixer& mixer)
{
    // The system's sound library prints a screenful of complaints when there
    // is no card. They are dropped when the silent output takes over, and
    // passed on when a device opens or nothing does.
    StderrHold probing;
    audioSubsystem_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (audioSubsystem_)
        device_ = openDevice(mixRate, mixer);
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
            device_ = openDevice(mixRate, mixer);
        probing.release(!device_);
        std::fprintf(stderr, "sound: no sound device (%s); playing silently\n", reason.c_str());
    }
    if (!device_) {
        std::fprintf(stderr, "sound: no silent output either (%s)\n", SDL_GetError());
        close();
        return false;
    }
    return true;
}

void SdlOutput::start()
{
    if (!running_) {
        SDL_PauseAudioDevice(device_, 0);
        running_ = true;
    }
}

void SdlOutput::close()
{
    if (device_)
        SDL_CloseAudioDevice(device_); // waits for the audio thread to finish
    device_ = 0;
    running_ = false;
    if (audioSubsystem_)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    else if (audioDriver_)
        SDL_AudioQuit();
    audioSubsystem_ = audioDriver_ = false;
}

} // namespace

} // namespace platform::sdl

namespace platform::port {

Sound& systemSound()
{
    // The mixer is destroyed first and closes the output on its way.
    static sdl::SdlOutput output;
    static Mixer sound(output);
    return sound;
}

} // namespace platform::port

#pragma once
// A sound service for tests that plays through the system one (real output,
// real decoding) while writing down every call by name, and that can report
// another version number (the only thing tests cannot set on the real one).
// It installs itself for its lifetime.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/sound.h"

namespace platform::testing {

class RecordingSound final : public Sound {
public:
    RecordingSound();
    ~RecordingSound() override;

    float version() override;
    bool init(int mixRate, int channels) override;
    int error() override;
    void close() override;
    SoundStream* openStream(std::shared_ptr<const uint8_t[]> bytes, size_t size, StreamLoop loop) override;
    int playStream(int channel, SoundStream* stream) override;
    bool setPan(int channel, int pan) override;
    SoundSong* loadSong(const char* path) override;
    bool playSong(SoundSong* song) override;
    bool setZxxCallback(SoundSong* song, ZxxCallback callback) override;

    // Reported instead of the real version when set.
    std::optional<float> reportedVersion;
    // One line per call: "version", "init 44100 32", "error", "close",
    // "openStream SIZE loop|once", "playStream CH", "setPan CH PAN", "loadSong PATH",
    // "playSong", "setZxxCallback set|none".
    std::vector<std::string> calls;
    // Called after each call is written down (tests look at other state then).
    std::function<void(const std::string& call)> onCall;

private:
    void record(std::string call);
    Sound& real_;
};

} // namespace platform::testing

#pragma once
// The sound service's system-independent half: the stream channels and their
// pans, the streams and songs, the lock, and mix(), which adds up what plays.
// Each system supplies only an output device (SoundOutput) whose thread pulls
// the mixed samples.
//
// Threads: the Sound operations run on the program's thread; mix() runs on the
// output device's thread. Both take the mixer's lock around the state they
// share, so the output thread never sees half a change. Decoding and the Zxx
// callbacks happen inside mix(), under the lock.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sound.h"

namespace platform {

class Mixer;

// An output device: 16-bit stereo (interleaved, left first) at the mixer's rate.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;

    // Opens the device, or a silent stand-in when there is no device (a line on
    // stderr then says so). False only when there is no output at all. Nothing
    // is pulled from `mixer` before start().
    virtual bool open(int mixRate, Mixer& mixer) = 0;

    // Starts pulling from the mixer (called at every play; harmless when running).
    virtual void start() = 0;

    // Stops pulling and releases the device: when it returns, no mix() call
    // runs and none follows. Harmless when not open.
    virtual void close() = 0;
};

class Mixer final : public Sound {
public:
    // Frames mixed in one step; the work buffers hold this many.
    static constexpr size_t kBlockFrames = 1024;

    explicit Mixer(SoundOutput& output);
    ~Mixer() override;
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    float version() override;
    bool init(int mixRate, int channels) override;
    int error() override { return error_; }
    void close() override;
    SoundStream* openStream(std::shared_ptr<const uint8_t[]> bytes, size_t size, StreamLoop loop) override;
    int playStream(int channel, SoundStream* stream) override;
    bool setPan(int channel, int pan) override;
    SoundSong* loadSong(const char* path) override;
    bool playSong(SoundSong* song) override;
    bool setZxxCallback(SoundSong* song, ZxxCallback callback) override;

    // On the output thread: fills `frames` stereo frames (2 * frames samples)
    // with the sum of the playing streams and songs, clipped to 16 bits.
    void mix(int16_t* out, size_t frames);

private:
    struct Channel {
        SoundStream* stream = nullptr;
        int pan = kCentrePan;
    };

    bool fail(int code)
    {
        error_ = code;
        return false;
    }
    bool owns(const SoundStream* stream) const;
    bool owns(const SoundSong* song) const;

    SoundOutput& output_;
    int error_ = kSoundOk;
    bool initialised_ = false;
    int mixRate_ = 0;
    std::mutex lock_; // guards what mix() reads: channels_, songs' play state and callbacks
    std::vector<Channel> channels_;
    std::vector<std::unique_ptr<SoundStream>> streams_;
    std::vector<std::unique_ptr<SoundSong>> songs_;
    // The output thread's work space, kBlockFrames stereo frames each.
    std::vector<int32_t> sum_;
    std::vector<int16_t> part_;
};

} // namespace platform

/*
 * Wraps the sound service returned by port::systemSound() and installs itself as the active sound
 * service for its lifetime. Each override calls the real service first and only then writes the
 * call down with record(), so an onCall hook sees the state the real call left behind. version()
 * can substitute reportedVersion for the real result.
 */
#include "platform/testing/recording_sound.h"

#include "platform/port.h"

namespace platform::testing {

// real_ is bound before useSound(this), so it refers to the system service and not to this
// wrapper.
RecordingSound::RecordingSound() : real_(port::systemSound()) { useSound(this); }

RecordingSound::~RecordingSound()
{
    // Uninstalls first, then closes the real output directly; this close is not written into
    // calls.
    useSound(nullptr);
    real_.close();
}

void RecordingSound::record(std::string call)
{
    calls.push_back(std::move(call));
    // The hook gets the stored line, so it can also inspect the whole calls vector with this entry
    // already in it.
    if (onCall)
        onCall(calls.back());
}

float RecordingSound::version()
{
    // The real version is still queried, and the call recorded, even when reportedVersion
    // overrides the result.
    const float real = real_.version();
    record("version");
    return reportedVersion ? *reportedVersion : real;
}

bool RecordingSound::init(int mixRate, int channels)
{
    const bool ok = real_.init(mixRate, channels);
    record("init " + std::to_string(mixRate) + " " + std::to_string(channels));
    return ok;
}

int RecordingSound::error()
{
    record("error");
    return real_.error();
}

void RecordingSound::close()
{
    // Recorded after closing, so onCall sees the output already closed.
    real_.close();
    record("close");
}

SoundStream* RecordingSound::openStream(std::shared_ptr<const uint8_t[]> bytes, size_t size, StreamLoop loop)
{
    SoundStream* stream = real_.openStream(std::move(bytes), size, loop);
    record("openStream " + std::to_string(size) + (loop == StreamLoop::Normal ? " loop" : " once"));
    return stream;
}

int RecordingSound::playStream(int channel, SoundStream* stream)
{
    const int result = real_.playStream(channel, stream);
    record("playStream " + std::to_string(channel));
    return result;
}

bool RecordingSound::setPan(int channel, int pan)
{
    const bool ok = real_.setPan(channel, pan);
    record("setPan " + std::to_string(channel) + " " + std::to_string(pan));
    return ok;
}

SoundSong* RecordingSound::loadSong(const char* path)
{
    SoundSong* song = real_.loadSong(path);
    record(std::string("loadSong ") + path);
    return song;
}

bool RecordingSound::playSong(SoundSong* song)
{
    const bool ok = real_.playSong(song);
    record("playSong");
    return ok;
}

bool RecordingSound::setZxxCallback(SoundSong* song, ZxxCallback callback)
{
    const bool ok = real_.setZxxCallback(song, callback);
    record(std::string("setZxxCallback ") + (callback ? "set" : "none"));
    return ok;
}

} // namespace platform::testing

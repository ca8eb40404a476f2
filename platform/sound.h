#pragma once
// Sound output: one mixer with a pool of channels for streams (an MP3 held in
// memory, decoded as it plays, looping without a gap) and any number of module
// songs (XM and the other tracker formats), each of which can report its Z
// commands to a callback as the rows holding them are played.
//
// Threads: every operation below is called from one thread, the program's
// (the driver's). Mixing and decoding run on the audio thread, which is also
// where a song's Zxx callback is called. Operations that change what plays
// take the mixer's lock, so the audio thread never sees half a change.
//
// Errors: each operation sets the error code (`SoundError`, 0 when it worked);
// error() reads the code of the last operation.
//
// Handles belong to the sound service and stay valid until close().

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

// Opaque; the backend in use defines them.
struct SoundStream;
struct SoundSong;

// Called on the audio thread for every Z command of a row as the row starts
// to play, channels in order; `parameter` is the command's xx. Keep it short
// and lock-free: the mixer waits for it.
using ZxxCallback = void (*)(SoundSong* song, uint8_t parameter);

// The error codes. The numbers are fixed: soundErrorText's table is indexed by them.
enum SoundError : int {
    kSoundOk = 0,
    kSoundAlreadyInitialised = 1, // init() while initialised; close() first
    kSoundNotInitialised = 2,     // an operation that needs init() first
    kSoundInitFailed = 3,         // no output at all, not even the silent one
    kSoundPlayFailed = 5,         // the stream cannot start (it already plays)
    kSoundFileNotFound = 9,
    kSoundUnknownFormat = 10,     // not MP3 (stream) or not a module the player knows (song)
    kSoundLoadFailed = 11,        // the file could not be read
    kSoundOutOfMemory = 12,
    kSoundInvalidParameter = 14,
    kSoundNoFreeChannel = 17,
};

// How a stream ends.
enum class StreamLoop {
    Off,    // plays once, then its channel is free again
    Normal, // starts again at its first sample, with no gap (MP3 encoder delay and padding are left out)
};

// A channel's pan: 0 is hard left, 255 hard right, 128 the middle (each side
// then at about half volume). kStereoPan plays a stereo source as it is, both
// sides at full volume.
constexpr int kStereoPan = -1;
constexpr int kCentrePan = 128; // the pan of a channel when a stream starts on it
// playStream: let the mixer take any free channel.
constexpr int kAnyFreeChannel = -1;

class Sound {
public:
    virtual ~Sound() = default;

    // The service's version number; callers may refuse one that is too old.
    virtual float version() = 0;

    // Starts output: `mixRate` samples per second (8000 to 192000), 16-bit stereo,
    // with `channels` stream channels (1 to 256). When no sound device can be
    // opened, output goes to a silent one, so everything else keeps working
    // (a line on stderr says so). Output begins with the first play.
    virtual bool init(int mixRate, int channels) = 0;

    // The code of the last operation (SoundError).
    virtual int error() = 0;

    // Stops output and frees every stream and song; handles are invalid afterwards.
    // Harmless when not initialised.
    virtual void close() = 0;

    // An MP3 stream that decodes `bytes` (the file's `size` bytes, which the
    // stream keeps a share of) as it plays. nullptr when they do not start with
    // decodable MP3 frames. Needs init().
    virtual SoundStream* openStream(std::shared_ptr<const uint8_t[]> bytes, size_t size, StreamLoop loop) = 0;

    // Starts the stream from its beginning on `channel` (0 .. channels-1) or, with
    // kAnyFreeChannel, on the lowest free one, at kCentrePan. Returns the channel,
    // or -1: no free channel, a bad channel number, or a stream that already plays.
    virtual int playStream(int channel, SoundStream* stream) = 0;

    // Sets the pan of a channel (0 .. 255 or kStereoPan).
    virtual bool setPan(int channel, int pan) = 0;

    // Reads a module file and loads it, stopped. nullptr when the file cannot be
    // read or is no module. XM songs have their Z commands read out first: they
    // go to the Zxx callback and are not played as effects. Needs init().
    virtual SoundSong* loadSong(const char* path) = 0;

    // Starts the song from its beginning; it repeats at its end. Playing a song
    // that already plays changes nothing.
    virtual bool playSong(SoundSong* song) = 0;

    // Installs the song's Zxx callback; nullptr removes it.
    virtual bool setZxxCallback(SoundSong* song, ZxxCallback callback) = 0;
};

// The message for an error code (SoundError, and the codes between them that
// this service never sets); "Unknown error" for codes outside the table.
const char* soundErrorText(int code);

// The sound service in use.
Sound& sound();

// Replaces the system sound service (tests use a recording one); nullptr puts it back.
void useSound(Sound* replacement);

} // namespace platform

// The mixer: stream channels and songs added up on the output thread.

#include "platform/core/mixer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <string>

#include "platform/files.h"
#include "platform/mp3_stream.h"
#include "platform/module_song.h"

namespace platform {

// An MP3 stream the mixer owns. channel and the Channel's stream pointer link the two both ways,
// and both are changed together under the lock.
struct SoundStream {
    std::unique_ptr<Mp3Stream> mp3;
    int channel = -1; // the channel it plays on, or -1
};

// A module song the mixer owns. mix() reads playing and clears it from the output thread, so it is
// only changed under the lock.
struct SoundSong {
    std::unique_ptr<ModuleSong> module;
    bool playing = false;
    // Called through onZ with this song and the event's parameter while the song renders in mix().
    ZxxCallback callback = nullptr;
};

namespace {

// What version() reports: new enough for every caller we have.
constexpr float kSoundVersion = 3.40f;
// init() refuses rates outside 8000 .. 192000 Hz and channel counts outside 1 .. 256 with
// kSoundInvalidParameter.
constexpr int kMinMixRate = 8000;
constexpr int kMaxMixRate = 192000;
constexpr int kMaxChannels = 256;

// Reads a whole file. On failure returns false with a SoundError code: a
// file that cannot be opened is not found; a folder, anything but a regular
// file, or one that cannot be read failed to load.
bool readFile(const char* path, std::vector<uint8_t>& bytes, int& error)
{
    std::string reason;
    try {
        if (readWholeFile(path, bytes, reason))
            return true;
    } catch (const std::bad_alloc&) {
        error = kSoundOutOfMemory;
        return false;
    }
    // After a failed read, whether the file can be opened at all tells not found from a failed
    // load; ENOMEM left by that check counts as out of memory.
    if (!canOpenForReading(path)) {
        error = errno == ENOMEM ? kSoundOutOfMemory : kSoundFileNotFound;
        return false;
    }
    error = kSoundLoadFailed;
    return false;
}

void onZ(const ZEvent& event, void* context)
{
    // The context is the SoundSong that mix() passed to render().
    auto* song = static_cast<SoundSong*>(context);
    if (song->callback)
        song->callback(song, event.param);
}

} // namespace

Mixer::Mixer(SoundOutput& output) : output_(output) {}

Mixer::~Mixer() { close(); }

bool Mixer::owns(const SoundStream* stream) const
{
    // Only pointers this mixer handed out are accepted, so a null or foreign one is refused before
    // it is dereferenced.
    return stream && std::any_of(streams_.begin(), streams_.end(), [&](auto& s) { return s.get() == stream; });
}

bool Mixer::owns(const SoundSong* song) const
{
    return song && std::any_of(songs_.begin(), songs_.end(), [&](auto& s) { return s.get() == song; });
}

float Mixer::version()
{
    error_ = kSoundOk;
    return kSoundVersion;
}

bool Mixer::init(int mixRate, int channels)
{
    if (initialised_)
        return fail(kSoundAlreadyInitialised);
    if (mixRate < kMinMixRate || mixRate > kMaxMixRate || channels < 1 || channels > kMaxChannels)
        return fail(kSoundInvalidParameter);
    mixRate_ = mixRate;
    // sum_ holds the running total and part_ each source's share, both one block of interleaved
    // stereo frames; mix() reads the block length from sum_'s size.
    sum_.assign(2 * kBlockFrames, 0);
    part_.assign(2 * kBlockFrames, 0);
    channels_.assign(static_cast<size_t>(channels), Channel{});
    // Buffers and channels are in place before the output is opened with this mixer as its source;
    // a failed open is undone by close().
    if (!output_.open(mixRate, *this)) {
        close();
        return fail(kSoundInitFailed);
    }
    initialised_ = true;
    error_ = kSoundOk;
    return true;
}

void Mixer::close()
{
    output_.close(); // after this the output thread no longer mixes
    channels_.clear();
    streams_.clear();
    songs_.clear();
    initialised_ = false;
    error_ = kSoundOk;
}

SoundStream* Mixer::openStream(std::shared_ptr<const uint8_t[]> bytes, size_t size, StreamLoop loop)
{
    if (!initialised_)
        return fail(kSoundNotInitialised), nullptr;
    int error = kSoundOk;
    auto mp3 = Mp3Stream::open(std::move(bytes), size, mixRate_, loop == StreamLoop::Normal, error);
    if (!mp3)
        return fail(error), nullptr;
    auto stream = std::make_unique<SoundStream>();
    stream->mp3 = std::move(mp3);
    streams_.push_back(std::move(stream)); // mix() reaches streams through channels_ only
    error_ = kSoundOk;
    return streams_.back().get();
}

int Mixer::playStream(int channel, SoundStream* stream)
{
    if (!initialised_)
        return fail(kSoundNotInitialised), -1;
    // Channels from kAnyFreeChannel to the last one are accepted; kAnyFreeChannel asks for the
    // lowest-numbered channel that has no stream.
    if (!owns(stream) || channel < kAnyFreeChannel || channel >= static_cast<int>(channels_.size()))
        return fail(kSoundInvalidParameter), -1;
    int code = kSoundOk;
    {
        // Under the lock throughout: the output thread frees the channel of a stream that ends.
        std::lock_guard<std::mutex> hold(lock_);
        // A stream already on a channel cannot be played again until it ends or another stream
        // displaces it.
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
            // The chosen channel's current stream is displaced: its link is cleared so that it can
            // be played again later.
            if (target.stream)
                target.stream->channel = -1; // what played there stops
            // Every play starts the stream from its beginning, panned to the centre.
            stream->mp3->rewind();
            stream->channel = channel;
            target.stream = stream;
            target.pan = kCentrePan;
        }
    }
    if (code != kSoundOk)
        return fail(code), -1;
    // The output is started after the lock is released, on each successful play.
    output_.start();
    error_ = kSoundOk;
    return channel;
}

bool Mixer::setPan(int channel, int pan)
{
    if (!initialised_)
        return fail(kSoundNotInitialised);
    if (channel < 0 || channel >= static_cast<int>(channels_.size()) || pan < kStereoPan || pan > 255)
        return fail(kSoundInvalidParameter);
    {
        std::lock_guard<std::mutex> hold(lock_);
        // mix() holds the lock for a whole call, so a new pan takes effect from the next call.
        channels_[static_cast<size_t>(channel)].pan = pan;
    }
    error_ = kSoundOk;
    return true;
}

SoundSong* Mixer::loadSong(const char* path)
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
    {
        // mix() walks songs_: a song added while another plays must not move it under the output thread.
        std::lock_guard<std::mutex> hold(lock_);
        songs_.push_back(std::move(song));
    }
    error_ = kSoundOk;
    // songs_ holds unique_ptrs, so this pointer stays valid when later loads grow the vector.
    return songs_.back().get();
}

bool Mixer::playSong(SoundSong* song)
{
    if (!initialised_)
        return fail(kSoundNotInitialised);
    if (!owns(song))
        return fail(kSoundInvalidParameter);
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Playing a song that already plays leaves it where it is; a stopped one restarts from its
        // beginning.
        if (!song->playing) {
            song->module->restart();
            song->playing = true;
        }
    }
    output_.start();
    error_ = kSoundOk;
    return true;
}

bool Mixer::setZxxCallback(SoundSong* song, ZxxCallback callback)
{
    if (!initialised_)
        return fail(kSoundNotInitialised);
    if (!owns(song))
        return fail(kSoundInvalidParameter);
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Set under the lock because onZ reads it on the output thread during render().
        song->callback = callback;
    }
    error_ = kSoundOk;
    return true;
}

void Mixer::mix(int16_t* out, size_t frames)
{
    std::lock_guard<std::mutex> hold(lock_);
    // After init() the block is kBlockFrames; a request for more frames is filled in pieces of
    // that size.
    const size_t block = sum_.size() / 2;
    if (block == 0) { // not initialised: nothing plays
        std::fill_n(out, 2 * frames, int16_t{0});
        return;
    }
    while (frames > 0) {
        const size_t n = std::min(frames, block);
        std::fill_n(sum_.begin(), 2 * n, 0);
        for (Channel& channel : channels_) {
            if (!channel.stream)
                continue;
            // read() may return fewer than n frames; only those are added, and a short read also
            // ends the stream below.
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
            // Songs are added at full level with no panning.
            for (size_t i = 0; i < 2 * got; ++i)
                sum_[i] += part_[i];
            // A song that renders short is marked stopped, and playSong() then restarts it from
            // its beginning.
            if (got < n)
                song->playing = false;
        }
        for (size_t i = 0; i < 2 * n; ++i)
            out[i] = static_cast<int16_t>(std::clamp<int32_t>(sum_[i], INT16_MIN, INT16_MAX));
        out += 2 * n;
        frames -= n;
    }
}

} // namespace platform

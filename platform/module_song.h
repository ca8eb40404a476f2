#pragma once
// A module song rendered to 16-bit stereo, reporting the Z commands of each row
// as the row starts. The sound service mixes it on the audio thread; `inspect
// zxx` renders a whole song through it faster than real time. A system without
// a module player links a ModuleSong whose load() always fails.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "formats/xm_z_scan.h"

namespace platform {

// One Z command met while rendering. order, pattern, row and channel count from 0.
struct ZEvent {
    uint64_t frame; // where the row starts, in frames from the song's start (see kZBlockFrames)
    int32_t order;
    int32_t pattern;
    int32_t row;
    int32_t channel;
    uint8_t param;
};

using ZEventSink = void (*)(const ZEvent& event, void* context);

// Rows are told apart by watching the player's position after every block of
// this many frames, so a row's start is known to within one block; ZEvent::frame
// is the middle of the block (within 8 frames, 0.2 ms at 44100 Hz, of the true
// start). A block is far shorter than any row (a row lasts at least one tick,
// over 400 frames at 44100 Hz), so no row goes unseen.
constexpr size_t kZBlockFrames = 16;

struct ModuleSongImpl;

class ModuleSong {
public:
    enum class End { Stop, Repeat };

    // Loads a module from the file's bytes (copied; the caller may free them).
    // An XM has its Z cells read and cleared first. nullptr when the module
    // player does not take the bytes; `error` is then a SoundError code.
    static std::unique_ptr<ModuleSong> load(const uint8_t* bytes, size_t size, int mixRate, End end, int& error);
    ~ModuleSong();
    ModuleSong(const ModuleSong&) = delete;
    ModuleSong& operator=(const ModuleSong&) = delete;

    // Renders up to `frames` stereo frames (2 * frames samples) into `out` and
    // calls `sink` for each Z command of every row that starts in them. Returns
    // the frames rendered: fewer than asked only when a song with End::Stop has
    // ended. No allocation: safe on the audio thread.
    size_t render(int16_t* out, size_t frames, ZEventSink sink, void* context);

    // Back to the start of the song.
    void restart();

    // What the Z scan of the file found (empty for modules that are not XM).
    formats::XmScanResult scanResult() const;
    const formats::XmZScan& zScan() const;
    int mixRate() const;

private:
    explicit ModuleSong(ModuleSongImpl* impl) : impl_(impl) {}
    ModuleSongImpl* impl_;
};

} // namespace platform

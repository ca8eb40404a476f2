#pragma once
// The show's music: an MP3 file read whole into memory and streamed in a loop,
// or, for a file name ending in "xm" or "XM", a module song whose Z commands
// drive the flash. Opened before the window exists, started just before the
// show clock starts, never stopped: it ends with the process.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/sound.h"

class MusicPlayer {
public:
    // Both handles to none.
    void clear();

    // Checks the sound service's version, starts output and opens the music
    // file. False (after a message box) when the service is too old or output
    // cannot start; the program then ends. A file that is missing or cannot be
    // read or decoded still gives true, with both handles left none, so that
    // play() reports it once everything has loaded.
    bool open(const char* path);

    // Installs the driver's sink for a module song's Z commands (called on the
    // audio thread); does nothing without a song.
    void setZxxCallback(platform::ZxxCallback callback);

    // Starts the stream or the song. False (after a message box) when there is
    // nothing to play or it cannot start.
    bool play();

    platform::SoundStream* streamHandle = nullptr; // the MP3 stream, or none
    platform::SoundSong* songHandle = nullptr;     // the module song, or none

private:
    // The whole music file; the stream plays from it for the rest of the run.
    std::shared_ptr<const uint8_t[]> streamData;
    size_t streamSize = 0;
};


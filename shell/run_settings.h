#pragma once
// What the viewer chose in the setup dialog. Read-only once the dialog has ended.

#include <cstddef>

// Room for a path with its terminator, as the dialog's file chooser gives it.
constexpr std::size_t kMusicPathSize = 260;

struct RunSettings {
    int accepted = 1;      // 1: the dialog ended with OK; 0: Cancel
    int soundEnabled = 1;  // 1: play the music ("Nosound" not ticked)
    int width = 640;       // display width, pixels
    int height = 480;      // display height, pixels
    int refreshRate = 70;  // display frequency, hertz
    int bitsPerPixel = 32; // colour depth
    int fullscreen = 0;    // 1: switch the display mode, borderless window ("Windowed" not ticked)
    int loopForever = 0;   // the "Loop forever" box; nothing reads it
    char musicPath[kMusicPathSize] = {}; // the music file; the dialog sets the default
};

extern RunSettings runSettings;

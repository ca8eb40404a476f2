#pragma once
// What the viewer chose in the setup dialog (kept in driverState()). Read-only
// once the dialog has ended.

#include <cstddef>

// Room for a path with its terminator, as the dialog's file chooser gives it.
constexpr std::size_t kMusicPathSize = 260;

struct RunSettings {
    bool accepted = true;     // the dialog ended with OK (not Cancel)
    bool soundEnabled = true; // play the music ("Nosound" not ticked)
    int width = 640;       // display width, pixels
    int height = 480;      // display height, pixels
    int refreshRate = 70;  // display frequency, hertz
    int bitsPerPixel = 32; // colour depth
    bool fullscreen = false;  // switch the display mode, borderless window ("Windowed" not ticked)
    bool loopForever = false; // the "Loop forever" box; nothing reads it
    char musicPath[kMusicPathSize] = {}; // the music file; the dialog sets the default
};

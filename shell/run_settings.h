#pragma once
// What the viewer chose in the setup dialog (kept in driverState()). Read-only
// once the dialog has ended.

#include <cstddef>

// Room for a path with its terminator, as the dialog's file chooser gives it.
constexpr std::size_t kMusicPathSize = 260;

// The display mode a run starts with. Ticking "Default screenmode" leaves the
// settings' mode as it is, so it is this one unless a refused pick wrote over
// it; the dialog's label describes it from these values.
struct ScreenMode {
    int width;        // pixels
    int height;       // pixels
    int bitsPerPixel; // colour depth
    int refreshRate;  // hertz
};
constexpr ScreenMode kDefaultScreenMode{640, 480, 32, 70};

struct RunSettings {
    bool accepted = true;     // the dialog ended with OK (not Cancel)
    bool soundEnabled = true; // play the music ("Nosound" not ticked)
    int width = kDefaultScreenMode.width;               // display width, pixels
    int height = kDefaultScreenMode.height;             // display height, pixels
    int refreshRate = kDefaultScreenMode.refreshRate;   // display frequency, hertz
    int bitsPerPixel = kDefaultScreenMode.bitsPerPixel; // colour depth
    bool fullscreen = false;  // switch the display mode, borderless window ("Windowed" not ticked)
    bool loopForever = false; // the "Loop forever" box; nothing reads it
    char musicPath[kMusicPathSize] = {}; // the music file; the dialog sets the default
};

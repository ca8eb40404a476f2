#pragma once
// Display modes of the default display: enumerate them, switch to one for
// fullscreen, and go back to the desktop mode.

#include <string>

namespace platform {

struct DisplayMode {
    int width = 0;          // pixels
    int height = 0;         // pixels
    int bitsPerPixel = 0;   // colour depth: 8, 16, 24 or 32
    int refreshRate = 0;    // hertz; 0 when the system does not know
    std::string deviceName; // the display's name as the system gives it
};

class Display {
public:
    virtual ~Display() = default;
    // Mode number index, counted from 0 in the system's order; -1 asks for the
    // current (desktop) mode. False when there is no such mode.
    virtual bool mode(int index, DisplayMode& out) = 0;
    // Switches the display to the mode for a fullscreen window. False when the
    // system has no such mode; the display is then unchanged.
    virtual bool switchMode(const DisplayMode& mode) = 0;
    // Back to the desktop mode; a no-op when nothing was switched.
    virtual void restoreMode() = 0;
};

Display& display();
// nullptr puts the system's display back.
void useDisplay(Display* display);

} // namespace platform

#pragma once
// A display with modes the tests set, in place of the system's, so the list
// order and the 8-bit refusal are known. The dialog and message boxes stay the
// system's own (Win32).

#include <vector>

#include "platform/display.h"

namespace win32test {

class StandInDisplay final : public platform::Display {
public:
    bool mode(int index, platform::DisplayMode& out) override;
    bool switchMode(const platform::DisplayMode&) override { return false; }
    void restoreMode() override {}

    // Mode i is modes[i]; mode -1 is current.
    std::vector<platform::DisplayMode> modes = {
        {800, 600, 16, 75, "DISPLAY1"}, {1024, 768, 32, 60, "DISPLAY1"}, {640, 400, 8, 70, "DISPLAY1"},
        {640, 480, 16, 60, "DISPLAY1"}, {640, 480, 32, 60, "DISPLAY1"}, {800, 600, 32, 60, "DISPLAY1"},
        {1024, 768, 16, 60, "DISPLAY1"}, {1280, 1024, 32, 60, "DISPLAY1"},
    };
    platform::DisplayMode current{1024, 768, 32, 60, "DISPLAY1"};
};

// The stand-in, put in place as platform::display() on first use.
StandInDisplay& standInDisplay();

} // namespace win32test

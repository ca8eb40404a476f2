#include "tests/win32/win32_test_services.h"

namespace win32test {

bool StandInDisplay::mode(int index, platform::DisplayMode& out)
{
    if (index == -1) {
        out = current;
        return true;
    }
    if (index < 0 || index >= static_cast<int>(modes.size()))
        return false;
    out = modes[index];
    return true;
}

StandInDisplay& standInDisplay()
{
    static StandInDisplay display;
    // Static initialisation runs useDisplay once, on the first call only.
    static const bool installed = (platform::useDisplay(&display), true);
    (void)installed;
    return display;
}

} // namespace win32test

// The service accessors the dialog tests need, with the Win32 dialog host and
// message boxes as the system backends, and a display with known modes (the
// tests choose the modes, so the 8-bit refusal and the list order are known).

#include "platform/win32/win32_dialogs.h"
#include "tests/win32/win32_test_services.h"

namespace platform {

namespace {
Display* displayInUse = nullptr;
DialogHost* dialogHostInUse = nullptr;
MessageBoxes* messageBoxesInUse = nullptr;
} // namespace

Display& display() { return displayInUse ? *displayInUse : win32test::standInDisplay(); }
void useDisplay(Display* d) { displayInUse = d; }

DialogHost& dialogHost() { return dialogHostInUse ? *dialogHostInUse : win32::systemDialogHost(); }
void useDialogHost(DialogHost* host) { dialogHostInUse = host; }

void messageBox(const char* text, const char* caption, MessageIcon icon, OwnerHandle owner)
{
    (messageBoxesInUse ? *messageBoxesInUse : win32::systemMessageBoxes()).show(text, caption, icon, owner);
}
void useMessageBoxes(MessageBoxes* boxes) { messageBoxesInUse = boxes; }

} // namespace platform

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
    return display;
}

} // namespace win32test

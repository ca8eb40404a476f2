/*
 * Builds the setup dialog from a table of controls, runs it modally, and writes the viewer's
 * choices into driverState().runSettings. runSetupDialog copies the default music path first, then
 * the platform host calls setupDialogProc for each event. InitDialog fills the mode list from the
 * display's enumerated modes. Command events are routed by control id to accept, cancel, relabel
 * or pick a file. After each event the mode list's enabled state follows the "Default screenmode"
 * box. acceptSettings copies the checkboxes and, unless the default mode is ticked, the selected
 * mode; it refuses an 8-bit one and keeps the dialog open.
 */
#include "shell/setup_dialog.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/display.h"
#include "shell/driver_state.h"

using namespace platform;

namespace {

// Every read and write of the chosen settings goes through here, so the dialog and the rest of the
// run share one RunSettings.
RunSettings& settings() { return driverState().runSettings; }

// Rectangles in dialog units: x, y, width, height.
constexpr DialogControl kControls[] = {
    {kSetupOk, ControlKind::DefaultPushButton, "OK", kTabStop, 7, 162, 50, 14},
    {kSetupCancel, ControlKind::PushButton, "Cancel", kTabStop, 121, 162, 50, 14},
    {-1, ControlKind::GroupBox, "Screen setup", 0, 7, 7, 164, 99},
    {kSetupModeList, ControlKind::ListBox, "", kBorder | kVerticalScroll | kNotify | kTabStop, 13, 17, 148, 53},
    {-1, ControlKind::StaticText, "Current selected screenmode:", 0, 14, 73, 95, 8},
    {kSetupModeLabel, ControlKind::StaticText, "crap mode", 0, 14, 82, 145, 8},
    {kSetupWindowed, ControlKind::AutoCheckBox, "Windowed", kFlat | kTabStop, 17, 94, 50, 10},
    {kSetupDefaultMode, ControlKind::AutoCheckBox, "Default screenmode", kFlat | kNotify | kTabStop, 81, 94, 79, 10},
    {-1, ControlKind::GroupBox, "Sound setup", 0, 7, 106, 164, 25},
    {kSetupNoSound, ControlKind::AutoCheckBox, "Nosound", kFlat | kTabStop, 64, 115, 45, 10},
    {-1, ControlKind::GroupBox, "General setup", 0, 7, 131, 164, 25},
    {kSetupLoopForever, ControlKind::AutoCheckBox, "Loop forever", kFlat | kTabStop | kDisabled, 64, 141, 56, 10},
    {kSetupChangeMp3, ControlKind::PushButton, "Change MP3!", kTabStop | kDisabled, 63, 162, 50, 14},
};

std::string describeMode(const DisplayMode& mode)
{
    // 256 bytes holds four ints and a device name; snprintf truncates a longer name instead of
    // writing past the buffer.
    char text[256];
    std::snprintf(text, sizeof text, "%ix%i %ibpp %ihz (%s)", mode.width, mode.height, mode.bitsPerPixel,
                  mode.refreshRate, mode.deviceName.c_str());
    return text;
}

// The label while "Default screenmode" is ticked: the mode a run starts with,
// as the list shows a mode but without a device name.
std::string describeDefaultMode()
{
    char text[64];
    std::snprintf(text, sizeof text, "%ix%i %ibpp %ihz", kDefaultScreenMode.width, kDefaultScreenMode.height,
                  kDefaultScreenMode.bitsPerPixel, kDefaultScreenMode.refreshRate);
    return text;
}

void copyMusicPath(const char* path)
{
    // strncpy leaves no terminator when the source fills all 259 bytes, so the last byte is set
    // explicitly; a longer path is cut to 259 characters.
    std::strncpy(settings().musicPath, path, kMusicPathSize - 1);
    settings().musicPath[kMusicPathSize - 1] = '\0';
}

void fillModeList(Dialog& dialog)
{
    dialog.listReset(kSetupModeList);
    DisplayMode mode;
    // Modes are numbered from 0 until the display reports none at that number; acceptSettings
    // passes the list's selected index back to display().mode as a mode number.
    for (int number = 0; display().mode(number, mode); ++number)
        dialog.listAdd(kSetupModeList, describeMode(mode));
    // Selecting entry 0 and copying its text into the label means OK without a click takes the
    // first listed mode.
    dialog.listSetSelection(kSetupModeList, 0);
    dialog.setText(kSetupModeLabel, dialog.listText(kSetupModeList, 0));
}

// Returns false when the chosen mode is refused and the dialog stays open.
bool acceptSettings(Dialog& dialog)
{
    settings().fullscreen = !dialog.isChecked(kSetupWindowed);
    settings().soundEnabled = !dialog.isChecked(kSetupNoSound);
    // Recorded even though the box is created disabled, so it keeps its initial unticked state.
    settings().loopForever = dialog.isChecked(kSetupLoopForever);
    if (!dialog.isChecked(kSetupDefaultMode)) {
        // With nothing selected the index is -1, which asks for the current mode.
        DisplayMode mode;
        if (display().mode(dialog.listSelection(kSetupModeList), mode)) {
            settings().width = mode.width;
            settings().height = mode.height;
            settings().refreshRate = mode.refreshRate;
            settings().bitsPerPixel = mode.bitsPerPixel;
        }
        // Tested on the stored value, so it applies whether or not mode() found a mode for the
        // selection.
        if (settings().bitsPerPixel == 8) {
            dialog.messageBox("Sorry no can do. you should atleast pick an 16bpp or 32bpp screenmode!", "Error!");
            return false;
        }
    }
    settings().accepted = true;
    // Ending the dialog returns from runModal; runSetupDialog then reads accepted.
    dialog.end(0);
    return true;
}

} // namespace

const platform::DialogTemplate setupDialogTemplate{
    101, "Setup", "MS Sans Serif", 8, kCentered | kForeground | kStaticEdge, 179, 183, kControls,
};

long setupDialogProc(Dialog& dialog, const DialogEvent& event)
{
    if (event.message == DialogMessage::InitDialog) {
        fillModeList(dialog);
    } else if (event.message == DialogMessage::Command) {
        switch (event.controlId) {
        case kSetupOk:
            if (!acceptSettings(dialog))
                return 0; // the list's enabled state stays as it was
            break;
        case kSetupCancel:
            settings().accepted = false;
            dialog.end(0);
            break;
        case kSetupModeList:
            if (event.notifyCode == kListSelectionChanged)
                dialog.setText(kSetupModeLabel, dialog.listText(kSetupModeList, dialog.listSelection(kSetupModeList)));
            break;
        case kSetupDefaultMode:
            // Ticking shows the fixed default mode; unticking brings back the text of the current
            // list selection.
            dialog.setText(kSetupModeLabel, dialog.isChecked(kSetupDefaultMode)
                                                ? describeDefaultMode()
                                                : dialog.listText(kSetupModeList, dialog.listSelection(kSetupModeList)));
            break;
        case kSetupChangeMp3: {
            std::string path;
            // Only a confirmed file choice overwrites the path; the button is created disabled.
            if (dialog.chooseFile({"MP3 (*.mp3)", "*.mp3", true}, path))
                copyMusicPath(path.c_str());
            break;
        }
        default:
            break;
        }
    }
    // Runs after every message except a refused OK, including InitDialog, so the list starts
    // greyed only if the default box is ticked.
    dialog.enable(kSetupModeList, !dialog.isChecked(kSetupDefaultMode));
    return 0;
}

bool runSetupDialog(const char* defaultMusicPath)
{
    copyMusicPath(defaultMusicPath);
    // A result of -1 means the dialog could not be created at all; the run then counts as
    // cancelled.
    if (dialogHost().runModal(setupDialogTemplate, setupDialogProc) == -1) {
        std::fprintf(stderr, "The setup dialog cannot be shown: there is no display.\n"
                             "To watch the show without a screen, render it to a video: "
                             "capture --mp4 show.mp4 (make video in the source tree).\n");
        settings().accepted = false;
    }
    return settings().accepted;
}

#pragma once
// The modal "Setup" dialog that fills runSettings before anything else runs:
// display mode (or the default one), windowed or fullscreen, sound on or off.

#include "platform/dialog.h"
#include "shell/run_settings.h"

// Control ids of the dialog template.
enum SetupControl {
    kSetupOk = 1,
    kSetupCancel = 2,
    kSetupModeList = 1000,
    kSetupNoSound = 1001,
    kSetupLoopForever = 1002,
    kSetupWindowed = 1003,
    kSetupModeLabel = 1004,
    kSetupDefaultMode = 1005,
    kSetupChangeMp3 = 1006,
};

extern const platform::DialogTemplate setupDialogTemplate;

// Copies defaultMusicPath into driverState().runSettings.musicPath, runs the
// dialog and returns runSettings.accepted. A dialog that cannot be shown at all (no
// display) counts as cancelled, with a line on stderr.
bool runSetupDialog(const char* defaultMusicPath);

// The dialog procedure; returns 0 for every message.
long setupDialogProc(platform::Dialog& dialog, const platform::DialogEvent& event);

#pragma once
// The dialog services on Win32: the setup dialog as a real modal dialog built
// in memory from our DialogTemplate, and MessageBoxA. Only platform/ sees this.
//
// Both run on the calling thread and return when the viewer has closed the
// dialog or the box. OwnerHandle is an HWND here (nullptr: no owner).

#include "platform/dialog.h"
#include "platform/message_box.h"

namespace platform::win32 {

// runModal shows the template with DialogBoxIndirectParamA (no owner) and
// returns the result the procedure gave to Dialog::end, or -1 when the dialog
// could not be created or its modal loop ended without Dialog::end (WM_QUIT).
DialogHost& systemDialogHost();

// MessageBoxA with MB_OK and the error icon; the text also goes to stderr.
MessageBoxes& systemMessageBoxes();

} // namespace platform::win32

#pragma once
// How the Linux dialog host lays a template out with Dear ImGui: the face and
// style it draws with, where each control goes, and the room each control
// leaves for its text. The tests use the same functions to check that every
// text of a template fits its control.

#include <imgui.h>

#include "platform/dialog.h"

namespace platform::sdl {

// The template was laid out for an 8-point face whose base units (the average
// width of the 52 letters, and the line height) are 6 x 13 pixels. DejaVu Sans
// Condensed at 12 pixels has 5.75 x 12, the nearest clear face at hand that is
// no wider: at 13 pixels it measures 6.2 x 13 and the longest label,
// "Current selected screenmode:", no longer fits its 95 units.
constexpr const char* kDialogFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf";
constexpr float kDialogFontPixels = 12.0f;

// Inset of a group box's label from the box's left (and right) edge, pixels.
constexpr float kGroupLabelInset = 6.0f;

// Loads the dialog's face into the current ImGui context and sets its style.
// False when the face is missing: ImGui's own font is used then.
bool setUpDialogLook();

// A control's rectangle in pixels, from the dialog's top-left corner.
ImVec2 controlPosition(const DialogControl& control);
ImVec2 controlSize(const DialogControl& control);

// The room the control leaves for its text with the current face and style:
// a static text its whole rectangle (the host clips there), a check box what
// lies right of its box, a button its rectangle less the frame's padding, a
// group box its width less the label's insets. Needs a frame begun (NewFrame).
ImVec2 textRoom(const DialogControl& control);

} // namespace platform::sdl

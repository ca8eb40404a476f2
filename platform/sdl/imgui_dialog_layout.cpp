/*
 * Loads the dialog face and style into the current ImGui context, turns a control's rectangle from
 * dialog units into pixels, and works out how much of that rectangle each kind of control leaves
 * for its label. textRoom reads the frame height, frame padding and inner spacing from the live
 * style, so its results match what the host draws only after setUpDialogLook has run on the same
 * context.
 */
#include "platform/sdl/imgui_dialog_layout.h"

#include <filesystem>

namespace platform::sdl {

bool setUpDialogLook()
{
    ImGuiIO& io = ImGui::GetIO();
    std::error_code error;
    // The error_code form of exists reports an unreadable path as missing instead of throwing, and
    // the short-circuit means ImGui is never asked to load a file that is not there.
    const bool haveFace = std::filesystem::exists(kDialogFontPath, error) &&
                          io.Fonts->AddFontFromFileTTF(kDialogFontPath, kDialogFontPixels) != nullptr;
    // The style is set whether or not the face loaded.
    ImGui::StyleColorsLight();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowPadding = ImVec2(0, 0);
    style.WindowRounding = 0;
    style.FramePadding = ImVec2(3, 1);
    style.FrameBorderSize = 1;
    return haveFace;
}

ImVec2 controlPosition(const DialogControl& c)
{
    return ImVec2(float(dialogUnitsToPixelsX(c.x)), float(dialogUnitsToPixelsY(c.y)));
}

ImVec2 controlSize(const DialogControl& c)
{
    return ImVec2(float(dialogUnitsToPixelsX(c.width)), float(dialogUnitsToPixelsY(c.height)));
}

ImVec2 textRoom(const DialogControl& c)
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 size = controlSize(c);
    switch (c.kind) {
    case ControlKind::AutoCheckBox: {
        // The box is a square one frame high, then the inner spacing, then the label.
        const float box = ImGui::GetFrameHeight();
        // With the 12-pixel face, frame height is 12 + 2 × 1 = 14; with an inner spacing of 4, a
        // 100-pixel box leaves 100 − 14 − 4 = 82.
        return ImVec2(size.x - box - style.ItemInnerSpacing.x, size.y);
    }
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton:
        // A 50 × 14 pixel button leaves 50 − 6 = 44 by 14 − 2 = 12.
        return ImVec2(size.x - 2 * style.FramePadding.x, size.y - 2 * style.FramePadding.y);
    case ControlKind::GroupBox:
        return ImVec2(size.x - 2 * kGroupLabelInset, size.y);
    // These kinds fall through to the whole rectangle.
    case ControlKind::StaticText:
    case ControlKind::ListBox:
        break;
    }
    return size;
}

} // namespace platform::sdl

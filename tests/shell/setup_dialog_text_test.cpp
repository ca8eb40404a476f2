// The setup dialog's texts as the Linux host draws them: in its face and style,
// every label, check box, button and group box text fits the control the
// template gives it, as it does in the 8-point face the template was laid out for.

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "platform/sdl/imgui_dialog_layout.h"
#include "shell/setup_dialog.h"

namespace {

using platform::ControlKind;
using platform::DialogControl;
namespace sdl = platform::sdl;

class SetupDialogTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = ImGui::CreateContext();
        ASSERT_TRUE(sdl::setUpDialogLook()) << sdl::kDialogFontPath << " is missing (Debian package fonts-dejavu-extra)";
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr; // no imgui.ini left in the working folder
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height); // builds the atlas; no GL needed
        io.DisplaySize = ImVec2(float(platform::dialogUnitsToPixelsX(setupDialogTemplate.width)),
                                float(platform::dialogUnitsToPixelsY(setupDialogTemplate.height)));
        io.DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
    }
    void TearDown() override
    {
        if (ImGui::GetCurrentContext() && ImGui::GetFrameCount() > 0)
            ImGui::EndFrame();
        ImGui::DestroyContext(context);
    }

    ImGuiContext* context = nullptr;
};

TEST_F(SetupDialogTextTest, EveryTextFitsItsControl)
{
    int texts = 0;
    for (const DialogControl& c : setupDialogTemplate.controls) {
        if (c.kind == ControlKind::ListBox)
            continue;
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const ImVec2 text = ImGui::CalcTextSize(c.text);
        const ImVec2 room = sdl::textRoom(c);
        EXPECT_LE(text.x, room.x);
        EXPECT_LE(text.y, room.y);
        ++texts;
    }
    // Three group boxes, two labels, four check boxes, three buttons.
    EXPECT_EQ(texts, 12);
}

// Base units measured as Windows measures a dialog's font: the average width
// of the 52 letters, and the line height. A face wider than the template's
// 6 x 13 would crowd texts that fit on Windows.
TEST_F(SetupDialogTextTest, FaceIsNoWiderThanTheTemplatesFont)
{
    const float letters = ImGui::CalcTextSize("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ").x;
    EXPECT_LE(letters / 52, 6.0f);
    EXPECT_LE(ImGui::GetFontSize(), 13.0f);
    // Not so small that the dialog reads as a different face: an 8-point face's units.
    EXPECT_GE(letters / 52, 5.0f);
    EXPECT_GE(ImGui::GetFontSize(), 11.0f);
}

} // namespace

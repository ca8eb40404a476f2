#pragma once
// Modal dialogs built from a template of controls, and the operations a dialog
// procedure performs on its controls.

#include <cstdint>
#include <span>
#include <string>

namespace platform {

enum class ControlKind { PushButton, DefaultPushButton, GroupBox, ListBox, StaticText, AutoCheckBox };

// Control style bits that matter to a host.
enum ControlStyle : uint32_t {
    kTabStop = 1u << 0,
    kDisabled = 1u << 1,
    kNotify = 1u << 2,
    kBorder = 1u << 3,
    kVerticalScroll = 1u << 4,
    kFlat = 1u << 5,
};

struct DialogControl {
    int id;          // -1 for controls that send nothing (group boxes, labels)
    ControlKind kind;
    const char* text;
    uint32_t style;  // ControlStyle bits
    int x, y, width, height; // dialog units
};

// Dialog style bits that matter to a host.
enum DialogStyle : uint32_t {
    kCentered = 1u << 0,
    kForeground = 1u << 1,
    kStaticEdge = 1u << 2,
};

struct DialogTemplate {
    int resourceId;
    const char* caption;
    const char* fontName;
    int fontPoints;
    uint32_t style;          // DialogStyle bits
    int width, height;       // dialog units
    std::span<const DialogControl> controls;
};

// Dialog units to pixels for the template's font (8 point at 96 dpi has base
// units of 6 x 13 pixels): x = dlu * 6 / 4, y = dlu * 13 / 8.
constexpr int dialogUnitsToPixelsX(int dlu) { return dlu * 6 / 4; }
constexpr int dialogUnitsToPixelsY(int dlu) { return dlu * 13 / 8; }

// Notification codes of a Command message.
constexpr int kButtonClicked = 0;
constexpr int kListSelectionChanged = 1;
// The ids a host sends for Enter (the default button) and Escape or closing.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

enum class DialogMessage { InitDialog, Command, Other };

struct DialogEvent {
    DialogMessage message = DialogMessage::Other;
    int controlId = 0;  // Command: the control that sent it
    int notifyCode = 0; // Command: kButtonClicked or kListSelectionChanged
};

struct OpenFileRequest {
    const char* filterName; // such as "MP3 (*.mp3)"
    const char* pattern;    // such as "*.mp3"
    bool mustExist;
};

// What a dialog procedure may do to its dialog while it handles an event.
class Dialog {
public:
    virtual ~Dialog() = default;
    virtual void listReset(int id) = 0;
    virtual void listAdd(int id, const std::string& text) = 0;
    virtual void listSetSelection(int id, int index) = 0;
    // -1 when nothing is selected.
    virtual int listSelection(int id) = 0;
    // Empty when there is no such item.
    virtual std::string listText(int id, int index) = 0;
    virtual void setText(int id, const std::string& text) = 0;
    virtual bool isChecked(int id) = 0;
    virtual void enable(int id, bool enabled) = 0;
    // Ends the modal loop once the procedure returns; runModal returns result.
    virtual void end(int result) = 0;
    // A message box owned by the dialog.
    virtual void messageBox(const char* text, const char* caption) = 0;
    // The system's file chooser; true with the chosen full path when the viewer picked one.
    virtual bool chooseFile(const OpenFileRequest& request, std::string& path) = 0;
};

using DialogProc = long (*)(Dialog& dialog, const DialogEvent& event);

class DialogHost {
public:
    virtual ~DialogHost() = default;
    // Shows the dialog, sends InitDialog, then one Command per click, list
    // selection or key (Enter presses the default button, Escape and closing
    // press Cancel) until the procedure ends it. Returns the result given to
    // Dialog::end, or -1 when the dialog could not be shown.
    virtual int runModal(const DialogTemplate& dialogTemplate, DialogProc proc) = 0;
};

DialogHost& dialogHost();
// nullptr puts the system's dialog host back.
void useDialogHost(DialogHost* host);

} // namespace platform

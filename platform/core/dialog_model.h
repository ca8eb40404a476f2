#pragma once
// The state of a dialog's controls (texts, check marks, enabled flags, list
// items and selection) and the Dialog operations on it. Hosts derive from it
// and add what they show or script.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog.h"

namespace platform {

struct ControlState {
    const DialogControl* control = nullptr;
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::vector<std::string> items; // list boxes
    int selection = -1;             // list boxes; -1 = none
};

class DialogModel : public Dialog {
public:
    explicit DialogModel(const DialogTemplate& dialogTemplate);

    void listReset(int id) override;
    void listAdd(int id, const std::string& text) override;
    void listSetSelection(int id, int index) override;
    int listSelection(int id) override;
    std::string listText(int id, int index) override;
    void setText(int id, const std::string& text) override;
    bool isChecked(int id) override;
    void enable(int id, bool enabled) override;
    void end(int result) override;

    const DialogTemplate& dialogTemplate() const { return template_; }
    // nullptr for an id the template does not have.
    ControlState* control(int id);
    std::vector<ControlState>& controls() { return controls_; }
    // Set once the procedure has called end().
    const std::optional<int>& result() const { return result_; }

    // What a viewer's action does to the control before the procedure hears of
    // it, then the Command the host sends: an auto check box toggles; a list
    // selection moves (and notifies only with kNotify). Disabled controls ignore it.
    void click(int id, DialogProc proc);
    void selectListItem(int id, int index, DialogProc proc);
    // Enter presses the default button, Escape or closing presses Cancel.
    void pressOk(DialogProc proc);
    void pressCancel(DialogProc proc);

private:
    const DialogTemplate& template_;
    std::vector<ControlState> controls_;
    std::optional<int> result_;
};

} // namespace platform

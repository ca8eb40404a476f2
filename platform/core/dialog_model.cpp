/*
 * Keeps one ControlState per template control, in template order, and serves the Dialog calls by
 * finding controls by id; unknown ids are ignored or give -1, an empty string or false. click,
 * selectListItem, pressOk and pressCancel act out a viewer's input: they change state first, then
 * pass a Command to the dialog procedure. That procedure may call back into the model, for
 * instance end() to record the result. Each ControlState points into the template's controls, and
 * template_ is a reference, so the template must outlive the model and keep its controls in place.
 */
#include "platform/core/dialog_model.h"

namespace platform {

DialogModel::DialogModel(const DialogTemplate& dialogTemplate) : template_(dialogTemplate)
{
    for (const DialogControl& c : dialogTemplate.controls) {
        ControlState state;
        state.control = &c;
        state.text = c.text;
        state.enabled = (c.style & kDisabled) == 0;
        controls_.push_back(state);
    }
}

ControlState* DialogModel::control(int id)
{
    if (id < 0)
        return nullptr;
    // A linear search: with duplicate ids the first control in template order wins, and negative
    // ids never match.
    for (ControlState& state : controls_)
        if (state.control->id == id)
            return &state;
    return nullptr;
}

void DialogModel::listReset(int id)
{
    if (ControlState* c = control(id)) {
        c->items.clear();
        c->selection = -1;
    }
}

void DialogModel::listAdd(int id, const std::string& text)
{
    if (ControlState* c = control(id))
        c->items.push_back(text);
}

void DialogModel::listSetSelection(int id, int index)
{
    if (ControlState* c = control(id))
        c->selection = (index >= 0 && index < static_cast<int>(c->items.size())) ? index : -1;
}

int DialogModel::listSelection(int id)
{
    ControlState* c = control(id);
    return c ? c->selection : -1;
}

std::string DialogModel::listText(int id, int index)
{
    ControlState* c = control(id);
    if (!c || index < 0 || index >= static_cast<int>(c->items.size()))
        return {};
    return c->items[index];
}

void DialogModel::setText(int id, const std::string& text)
{
    if (ControlState* c = control(id))
        c->text = text;
}

bool DialogModel::isChecked(int id)
{
    ControlState* c = control(id);
    // A control that is not found reads as unchecked.
    return c && c->checked;
}

void DialogModel::enable(int id, bool enabled)
{
    if (ControlState* c = control(id))
        c->enabled = enabled;
}

void DialogModel::end(int result)
{
    result_ = result;
}

void DialogModel::click(int id, DialogProc proc)
{
    ControlState* c = control(id);
    if (!c || !c->enabled)
        return;
    if (c->control->kind == ControlKind::AutoCheckBox)
        c->checked = !c->checked;
    proc(*this, {DialogMessage::Command, id, kButtonClicked});
}

void DialogModel::selectListItem(int id, int index, DialogProc proc)
{
    ControlState* c = control(id);
    if (!c || !c->enabled || index < 0 || index >= static_cast<int>(c->items.size()))
        return;
    c->selection = index;
    if (c->control->style & kNotify)
        proc(*this, {DialogMessage::Command, id, kListSelectionChanged});
}

void DialogModel::pressOk(DialogProc proc)
{
    ControlState* ok = control(kIdOk);
    // A template without an OK control still lets the press through; only a disabled OK button
    // stops it.
    if (ok && !ok->enabled)
        return;
    proc(*this, {DialogMessage::Command, kIdOk, kButtonClicked});
}

void DialogModel::pressCancel(DialogProc proc)
{
    // Cancel is sent whatever state a Cancel control is in, even a disabled one.
    proc(*this, {DialogMessage::Command, kIdCancel, kButtonClicked});
}

} // namespace platform

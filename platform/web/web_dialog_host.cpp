// The setup dialog as an HTML form over the page: the template's controls at
// their rectangles converted from dialog units, driven by the dialog model.
// The page (web/page.js) draws what it is given and queues the viewer's
// clicks and keys; the program takes them one at a time, so the procedure
// never runs while the page is drawing.

#include <emscripten.h>

#include <string>

#include "platform/core/dialog_model.h"
#include "platform/port.h"

EM_JS(void, web_dialog_open, (const char* layout), { Module.showPage.dialogOpen(JSON.parse(UTF8ToString(layout))); });

EM_JS(void, web_dialog_update, (const char* state), { Module.showPage.dialogUpdate(JSON.parse(UTF8ToString(state))); });

EM_JS(void, web_dialog_close, (), { Module.showPage.dialogClose(); });

EM_JS(int, web_dialog_available, (), { return Module.showPage ? 1 : 0; });

EM_ASYNC_JS(int, web_dialog_next_action, (), { return await Module.showPage.dialogNextAction(); });

namespace platform::web {

namespace {

// The page's dialog actions (web/page.js): kind << 24 | control index << 12 | list item.
enum DialogAction { kActionClick = 1, kActionSelect = 2, kActionOk = 3, kActionCancel = 4 };

const char* kindName(ControlKind kind)
{
    switch (kind) {
    case ControlKind::PushButton:
        return "button";
    case ControlKind::DefaultPushButton:
        return "default";
    case ControlKind::GroupBox:
        return "group";
    case ControlKind::ListBox:
        return "list";
    case ControlKind::StaticText:
        return "static";
    case ControlKind::AutoCheckBox:
        return "check";
    }
    return "static";
}

// A JSON string: the texts come from the program, but quotes, backslashes
// and control characters must not end it early.
void appendString(std::string& out, const std::string& text)
{
    out += '"';
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

void appendNumber(std::string& out, const char* name, int value)
{
    out += '"';
    out += name;
    out += "\":";
    out += std::to_string(value);
    out += ',';
}

class WebDialog final : public DialogModel {
public:
    using DialogModel::DialogModel;

    void messageBox(const char* text, const char* caption) override
    {
        platform::messageBox(text, caption, MessageIcon::Error);
    }

    // No file chooser in the page: the show keeps its own music.
    bool chooseFile(const OpenFileRequest&, std::string&) override { return false; }

    // The dialog's frame and its controls where the template puts them, in pixels.
    std::string layout()
    {
        const DialogTemplate& t = dialogTemplate();
        std::string out = "{";
        out += "\"caption\":";
        appendString(out, t.caption);
        out += ',';
        appendNumber(out, "resource", t.resourceId);
        appendNumber(out, "width", dialogUnitsToPixelsX(t.width));
        appendNumber(out, "height", dialogUnitsToPixelsY(t.height));
        out += "\"controls\":[";
        bool first = true;
        for (const ControlState& c : controls()) {
            const DialogControl& d = *c.control;
            out += first ? "{" : ",{";
            first = false;
            appendNumber(out, "id", d.id);
            appendNumber(out, "x", dialogUnitsToPixelsX(d.x));
            appendNumber(out, "y", dialogUnitsToPixelsY(d.y));
            appendNumber(out, "width", dialogUnitsToPixelsX(d.width));
            appendNumber(out, "height", dialogUnitsToPixelsY(d.height));
            out += "\"kind\":\"";
            out += kindName(d.kind);
            out += "\"}";
        }
        out += "]}";
        return out;
    }

    // What each control shows now: its text, check mark, enabled flag, items and selection.
    std::string state()
    {
        std::string out = "[";
        bool first = true;
        for (const ControlState& c : controls()) {
            out += first ? "{" : ",{";
            first = false;
            appendNumber(out, "checked", c.checked ? 1 : 0);
            appendNumber(out, "enabled", c.enabled ? 1 : 0);
            appendNumber(out, "selection", c.selection);
            out += "\"items\":[";
            for (size_t i = 0; i < c.items.size(); ++i) {
                if (i)
                    out += ',';
                appendString(out, c.items[i]);
            }
            out += "],\"text\":";
            appendString(out, c.text);
            out += '}';
        }
        out += ']';
        return out;
    }

    void apply(int action, DialogProc proc)
    {
        const int kind = action >> 24;
        const int index = (action >> 12) & 0xFFF;
        const int item = action & 0xFFF;
        ControlState* c = index < static_cast<int>(controls().size()) ? &controls()[index] : nullptr;
        switch (kind) {
        case kActionClick:
            if (c)
                click(c->control->id, proc);
            break;
        case kActionSelect:
            if (c && item != c->selection)
                selectListItem(c->control->id, item, proc);
            break;
        case kActionOk:
            pressOk(proc);
            break;
        case kActionCancel:
            pressCancel(proc);
            break;
        default:
            break;
        }
    }
};

} // namespace

} // namespace platform::web

namespace platform::port {

int runModalDialog(const DialogTemplate& dialogTemplate, DialogProc proc)
{
    if (!web_dialog_available())
        return -1;
    web::WebDialog dialog(dialogTemplate);
    web_dialog_open(dialog.layout().c_str());
    proc(dialog, {DialogMessage::InitDialog, 0, 0});
    while (!dialog.result()) {
        web_dialog_update(dialog.state().c_str());
        dialog.apply(web_dialog_next_action(), proc);
    }
    web_dialog_close();
    return *dialog.result();
}

} // namespace platform::port

// The dialog host on Win32: our DialogTemplate written out as an in-memory
// DLGTEMPLATE and run with DialogBoxIndirectParamA, so the dialog manager does
// what it does for any dialog (tab order, Enter for the default button, Escape
// and WM_CLOSE for IDCANCEL, the font's dialog units).

#include <windows.h>
#include <commdlg.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/port.h"

namespace platform::win32 {

namespace {

// Predefined window classes of dialog items, as ordinals in the item's class array.
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kStaticClass = 0x0082;
constexpr WORD kListBoxClass = 0x0083;

DWORD dialogStyle(uint32_t style)
{
    DWORD s = WS_POPUP | WS_CAPTION | DS_SETFONT;
    if (style & kCentered)
        s |= DS_CENTER;
    if (style & kForeground)
        s |= DS_SETFOREGROUND;
    return s;
}

DWORD dialogExStyle(uint32_t style) { return (style & kStaticEdge) ? WS_EX_STATICEDGE : 0; }

WORD controlClass(ControlKind kind)
{
    switch (kind) {
    case ControlKind::ListBox:
        return kListBoxClass;
    case ControlKind::StaticText:
        return kStaticClass;
    default:
        return kButtonClass;
    }
}

DWORD controlStyle(const DialogControl& c)
{
    DWORD s = WS_CHILD | WS_VISIBLE;
    switch (c.kind) {
    case ControlKind::PushButton:
        s |= BS_PUSHBUTTON;
        break;
    case ControlKind::DefaultPushButton:
        s |= BS_DEFPUSHBUTTON;
        break;
    case ControlKind::GroupBox:
        s |= BS_GROUPBOX;
        break;
    case ControlKind::AutoCheckBox:
        s |= BS_AUTOCHECKBOX;
        break;
    case ControlKind::StaticText:
        s |= SS_LEFT;
        break;
    case ControlKind::ListBox: // unsorted: no LBS_SORT
        break;
    }
    if (c.style & kTabStop)
        s |= WS_TABSTOP;
    if (c.style & kDisabled)
        s |= WS_DISABLED;
    if (c.style & kBorder)
        s |= WS_BORDER;
    if (c.style & kVerticalScroll)
        s |= WS_VSCROLL;
    if (c.style & kFlat)
        s |= BS_FLAT;
    if (c.style & kNotify)
        s |= c.kind == ControlKind::ListBox ? LBS_NOTIFY : BS_NOTIFY;
    return s;
}

// The template as the dialog manager reads it: a DLGTEMPLATE header, then the
// menu, class and caption arrays, the font, and one DLGITEMTEMPLATE per control,
// each starting on a DWORD boundary. Strings are UTF-16 whatever the A/W entry
// point. The vector's storage is at least DWORD-aligned, so word offsets
// decide the alignment.
class TemplateWriter {
public:
    void word(WORD w) { words_.push_back(w); }
    void dword(DWORD d)
    {
        word(LOWORD(d));
        word(HIWORD(d));
    }
    void text(const char* s)
    {
        if (!s)
            s = "";
        const int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
        if (n <= 0) {
            word(0);
            return;
        }
        std::vector<WCHAR> wide(n);
        MultiByteToWideChar(CP_ACP, 0, s, -1, wide.data(), n);
        words_.insert(words_.end(), wide.begin(), wide.end()); // ends with the terminator
    }
    void alignToDword()
    {
        if (words_.size() % 2)
            word(0);
    }
    const DLGTEMPLATE* data() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    std::vector<WORD> words_;
};

TemplateWriter buildTemplate(const DialogTemplate& t)
{
    TemplateWriter w;
    w.dword(dialogStyle(t.style));
    w.dword(dialogExStyle(t.style));
    w.word(static_cast<WORD>(t.controls.size()));
    w.word(0); // x, y: DS_CENTER places it
    w.word(0);
    w.word(static_cast<WORD>(t.width));
    w.word(static_cast<WORD>(t.height));
    w.word(0); // no menu
    w.word(0); // the dialog class
    w.text(t.caption);
    w.word(static_cast<WORD>(t.fontPoints)); // DS_SETFONT: point size, then the face name
    w.text(t.fontName);
    for (const DialogControl& c : t.controls) {
        w.alignToDword();
        w.dword(controlStyle(c));
        w.dword(0); // extended style
        w.word(static_cast<WORD>(c.x));
        w.word(static_cast<WORD>(c.y));
        w.word(static_cast<WORD>(c.width));
        w.word(static_cast<WORD>(c.height));
        w.word(static_cast<WORD>(c.id)); // -1 becomes 0xFFFF, the id of controls that send nothing
        w.word(0xFFFF);                  // class by ordinal
        w.word(controlClass(c.kind));
        w.text(c.text);
        w.word(0); // no creation data
    }
    return w;
}

// What one runModal shares with the dialog procedure.
struct ModalRun {
    const DialogTemplate& dialogTemplate;
    DialogProc proc;
    std::optional<int> result;
};

// The last file chosen: the file-open dialog starts from it next time.
char chosenFile[MAX_PATH] = {};

class Win32Dialog final : public Dialog {
public:
    Win32Dialog(HWND hwnd, ModalRun& run) : hwnd_(hwnd), run_(run) {}

    void listReset(int id) override { SendDlgItemMessageA(hwnd_, id, LB_RESETCONTENT, 0, 0); }
    void listAdd(int id, const std::string& text) override
    {
        SendDlgItemMessageA(hwnd_, id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    void listSetSelection(int id, int index) override { SendDlgItemMessageA(hwnd_, id, LB_SETCURSEL, index, 0); }
    int listSelection(int id) override
    {
        const LRESULT index = SendDlgItemMessageA(hwnd_, id, LB_GETCURSEL, 0, 0);
        return index == LB_ERR ? -1 : static_cast<int>(index);
    }
    std::string listText(int id, int index) override
    {
        HWND list = GetDlgItem(hwnd_, id);
        if (!list || index < 0)
            return {};
        const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, index, 0);
        if (length == LB_ERR || length < 0)
            return {};
        std::string text(static_cast<size_t>(length) + 1, '\0');
        const LRESULT copied = SendMessageA(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
        if (copied == LB_ERR || copied < 0 || copied > length)
            return {};
        text.resize(static_cast<size_t>(copied));
        return text;
    }
    void setText(int id, const std::string& text) override { SetDlgItemTextA(hwnd_, id, text.c_str()); }
    bool isChecked(int id) override { return IsDlgButtonChecked(hwnd_, id) == BST_CHECKED; }
    void enable(int id, bool enabled) override
    {
        if (HWND control = GetDlgItem(hwnd_, id))
            EnableWindow(control, enabled);
    }
    void end(int result) override
    {
        run_.result = result;
        EndDialog(hwnd_, result);
    }
    void messageBox(const char* text, const char* caption) override
    {
        platform::messageBox(text, caption, MessageIcon::Error, hwnd_);
    }
    bool chooseFile(const OpenFileRequest& request, std::string& path) override
    {
        // "name\0pattern\0\0"
        std::string filter = std::string(request.filterName) + '\0' + request.pattern + '\0' + '\0';
        char title[MAX_PATH] = {};
        OPENFILENAMEA ofn;
        std::memset(&ofn, 0, sizeof ofn);
        // The classic structure without the places-bar fields.
        ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
        ofn.hwndOwner = hwnd_;
        ofn.hInstance = GetModuleHandleA(nullptr);
        ofn.lpstrFilter = filter.c_str();
        ofn.nFilterIndex = 0;
        ofn.lpstrFile = chosenFile;
        ofn.nMaxFile = sizeof chosenFile;
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = sizeof title;
        ofn.Flags = request.mustExist ? OFN_FILEMUSTEXIST : 0;
        // Browsing moves the process's current folder (OFN_NOCHANGEDIR does
        // not stop that for the open dialog), and the show opens its archive
        // relative to it: put it back. The chosen path is a full one.
        std::vector<char> folder(MAX_PATH);
        DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(folder.size()), folder.data());
        if (length >= folder.size()) {
            folder.resize(length + 1);
            length = GetCurrentDirectoryA(static_cast<DWORD>(folder.size()), folder.data());
        }
        const bool picked = GetOpenFileNameA(&ofn) != FALSE;
        if (length > 0 && length < folder.size())
            SetCurrentDirectoryA(folder.data());
        if (!picked) {
            // A choice that failed (not a cancel) leaves the buffer in an unknown state.
            if (CommDlgExtendedError() != 0)
                chosenFile[0] = '\0';
            return false;
        }
        chosenFile[sizeof chosenFile - 1] = '\0';
        path = chosenFile;
        return true;
    }

private:
    HWND hwnd_;
    ModalRun& run_;
};

bool isListBox(const DialogTemplate& t, int id)
{
    for (const DialogControl& c : t.controls)
        if (c.id == id)
            return c.kind == ControlKind::ListBox;
    return false;
}

INT_PTR CALLBACK dialogProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
        ModalRun& run = *reinterpret_cast<ModalRun*>(lParam);
        Win32Dialog dialog(hwnd, run);
        run.proc(dialog, {DialogMessage::InitDialog, 0, 0});
        return TRUE; // the system puts the focus on the first tab stop
    }
    // Messages before WM_INITDIALOG (WM_SETFONT) come before the run is known.
    auto* run = reinterpret_cast<ModalRun*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    if (!run || message != WM_COMMAND)
        return FALSE;
    // Enter, Escape and WM_CLOSE reach us as BN_CLICKED of IDOK or IDCANCEL.
    // Focus changes and double clicks (BS_NOTIFY, LBN_*) are not events of ours.
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    const int wanted = isListBox(run->dialogTemplate, id) ? LBN_SELCHANGE : BN_CLICKED;
    if (code != wanted)
        return FALSE;
    static_assert(BN_CLICKED == kButtonClicked && LBN_SELCHANGE == kListSelectionChanged);
    Win32Dialog dialog(hwnd, *run);
    run->proc(dialog, {DialogMessage::Command, id, code});
    return TRUE;
}

} // namespace

} // namespace platform::win32

namespace platform::port {

// The template as a real modal dialog (DialogBoxIndirectParamA, no owner);
// -1 when the dialog could not be created or its modal loop ended without
// Dialog::end (WM_QUIT).
int runModalDialog(const DialogTemplate& t, DialogProc proc)
{
    const win32::TemplateWriter dialogTemplate = win32::buildTemplate(t);
    win32::ModalRun run{t, proc, std::nullopt};
    const INT_PTR shown = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), dialogTemplate.data(), nullptr,
                                                  win32::dialogProcedure, reinterpret_cast<LPARAM>(&run));
    if (shown == -1 && !run.result)
        std::fprintf(stderr, "dialog: cannot show \"%s\" (error %lu)\n", t.caption ? t.caption : "",
                     static_cast<unsigned long>(GetLastError()));
    return run.result ? *run.result : -1;
}

} // namespace platform::port

// Prints what the setup dialog's units come to in pixels on this system, for
// the end-to-end case to hold the show's real dialog against:
//
//   CLIENT_WIDTH CLIENT_HEIGHT BASE_X BASE_Y
//
// The dialog manager sizes a dialog from the font its template names, and which
// face the system finds for that name depends on the fonts it has; so the
// expected size is asked of a dialog with the same font and size, made (never
// shown) in the same Wine prefix, not written into the case. Exit status 1 when
// no dialog could be made.

#include <windows.h>

#include <cstdio>
#include <vector>

#include "shell/setup_dialog.h"

namespace {

INT_PTR CALLBACK ignoreAll(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// A DLGTEMPLATE with no controls: style, size, caption and the DS_SETFONT font.
std::vector<WORD> emptyTemplate(const platform::DialogTemplate& t)
{
    std::vector<WORD> w;
    const DWORD style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    w.push_back(LOWORD(style));
    w.push_back(HIWORD(style));
    w.push_back(0); // extended style
    w.push_back(0);
    w.push_back(0); // no controls
    w.push_back(0); // x, y
    w.push_back(0);
    w.push_back(static_cast<WORD>(t.width));
    w.push_back(static_cast<WORD>(t.height));
    w.push_back(0); // no menu
    w.push_back(0); // the dialog class
    w.push_back(0); // no caption
    w.push_back(static_cast<WORD>(t.fontPoints));
    for (const char* c = t.fontName; *c; ++c)
        w.push_back(static_cast<WORD>(static_cast<unsigned char>(*c)));
    w.push_back(0);
    return w;
}

} // namespace

int main()
{
    const platform::DialogTemplate& t = setupDialogTemplate;
    const std::vector<WORD> words = emptyTemplate(t);
    HWND dialog = CreateDialogIndirectParamA(GetModuleHandleA(nullptr),
                                             reinterpret_cast<const DLGTEMPLATE*>(words.data()), nullptr, ignoreAll, 0);
    if (!dialog) {
        std::fprintf(stderr, "dialog_units: no dialog (error %lu)\n", GetLastError());
        return 1;
    }
    RECT whole{0, 0, t.width, t.height};
    MapDialogRect(dialog, &whole);
    RECT units{0, 0, 4, 8};
    MapDialogRect(dialog, &units);
    std::printf("%ld %ld %ld %ld\n", whole.right, whole.bottom, units.right, units.bottom);
    DestroyWindow(dialog);
    return 0;
}

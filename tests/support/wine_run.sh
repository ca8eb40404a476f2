#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine: the test runner's emulator
# for the win32 preset, and `make test-windows`'s way to start the show.
#
# usage: wine_run.sh PROGRAM.exe [ARGS...]
#
# The Wine prefix lives in the build folder (WINEPREFIX overrides it) and is
# made on first use, without the optional runtimes Wine would offer to
# download. Wine's own messages are off unless WINEDEBUG says otherwise.
#
# The prefix gets Wine's own fonts (package fonts-wine) in its Fonts folder.
# Debian's Wine never reads them where the package puts them, so without this
# a face such as "MS Sans Serif" (the setup dialog's) is not found and Wine
# draws it with the first of Arial, Liberation Sans, Bitstream Vera Sans and
# DejaVu Sans that the machine has: dialogs then come out at a size that
# depends on the machine's font packages (base units of 6 x 12 pixels with
# Liberation Sans, 7 x 13 with DejaVu Sans). With Wine's fonts in place the
# dialog's 8-point "MS Sans Serif" is Wine's bitmap face, 6 x 13 as on Windows.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/../../build-win32/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree=;mshtml=}
export WINEARCH=win32
wine_fonts=${WINE_FONTS:-/usr/share/wine/fonts}
fonts_stamp=$WINEPREFIX/wine-fonts.stamp
if [ ! -f "$WINEPREFIX/system.reg" ] || [ ! -f "$fonts_stamp" ]; then
  [ -f "$wine_fonts/sserife.fon" ] || { echo "wine_run: Wine's own fonts are not in $wine_fonts (package fonts-wine)" >&2; exit 1; }
  mkdir -p "$WINEPREFIX"
  # Two first uses at once would both make the prefix: one makes it, the other waits.
  (
    flock 9
    [ -f "$WINEPREFIX/system.reg" ] || { wineboot -i >/dev/null 2>&1; wineserver -w; }
    if [ ! -f "$fonts_stamp" ]; then
      mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
      cp "$wine_fonts"/* "$WINEPREFIX/drive_c/windows/Fonts/" && touch "$fonts_stamp"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec wine "$@"

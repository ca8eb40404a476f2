#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine: the test runner's emulator
# for the win32 preset, and `make test-windows`'s way to start the show.
#
# usage: wine_run.sh PROGRAM.exe [ARGS...]
#
# The Wine prefix lives in the build folder (WINEPREFIX overrides it) and is
# made on first use, without the optional runtimes Wine would offer to
# download. Wine's own messages are off unless WINEDEBUG says otherwise.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/../../build-win32/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree=;mshtml=}
export WINEARCH=win32
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  # Two first uses at once would both make the prefix: one makes it, the other waits.
  (
    flock 9
    [ -f "$WINEPREFIX/system.reg" ] || { wineboot -i >/dev/null 2>&1; wineserver -w; }
  ) 9>"$WINEPREFIX.lock"
fi
exec wine "$@"

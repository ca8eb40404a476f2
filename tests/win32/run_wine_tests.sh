#!/bin/sh
# Builds the Win32 dialog tests with mingw-w64 (i686) and runs them under Wine
# on a virtual X display, then drives the setup dialog once from outside with
# xdotool (Enter to the "Setup" window).
#
# usage: tests/win32/run_wine_tests.sh [gtest arguments]
# Environment: WINEPREFIX (default /tmp/wineprefix-dialog), DISPLAY (default:
# a private Xvfb), BUILD (default build-win32-tests), GTEST_SRC.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-$root/build-win32-tests}
gtest=${GTEST_SRC:-/usr/src/googletest/googletest}
cxx=i686-w64-mingw32-g++-posix
flags="-std=c++20 -O1 -Wall -Wextra -ffp-contract=off -I$root -I$gtest/include"
export WINEPREFIX=${WINEPREFIX:-/tmp/wineprefix-dialog} WINEDEBUG=${WINEDEBUG:--all}
mkdir -p "$build"

[ -f "$build/gtest-all.o" ] || $cxx -std=c++20 -O1 -I"$gtest/include" -I"$gtest" -c "$gtest/src/gtest-all.cc" -o "$build/gtest-all.o"
objects=""
for src in platform/win32/win32_dialog_host.cpp platform/win32/win32_message_boxes.cpp \
           shell/setup_dialog.cpp shell/driver_state.cpp \
           tests/win32/win32_test_services.cpp tests/win32/win32_dialog_test.cpp; do
  obj=$build/$(echo "$src" | tr / _).o
  $cxx $flags -c "$root/$src" -o "$obj"
  objects="$objects $obj"
done
exe=$build/win32_dialog_test.exe
$cxx -static -static-libgcc -static-libstdc++ -o "$exe" $objects "$build/gtest-all.o" -luser32 -lcomdlg32 -lgdi32

xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  n=$((90 + $$ % 100))
  Xvfb ":$n" -screen 0 1024x768x24 -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  sleep 1
fi
cleanup() { [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT

# The prefix as a Windows desktop shows the dialog: Wine draws the caption
# itself (there is no window manager on the virtual display), and the
# template's "MS Sans Serif" maps to a face of about its width when the prefix
# has no font of that name (Debian's Wine fonts are a separate package).
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null
if ! ls "$WINEPREFIX/drive_c/windows/Fonts" /usr/share/wine/fonts 2>/dev/null | grep -qi '^sserife'; then
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
    /v 'MS Sans Serif' /d 'DejaVu Sans Condensed' /f >/dev/null
fi

status=0
wine "$exe" "$@" || status=$?

# No display at all: the dialog cannot be created, which counts as Cancel.
nodisplay=$(env -u DISPLAY timeout 60 wine "$exe" --run-setup-dialog 2>&1) || true
echo "$nodisplay" | grep -q "^accepted=0" && echo "$nodisplay" | grep -q "cannot be shown" \
  || { echo "FAIL: without a display: $nodisplay"; exit 1; }
echo "no display: counted as cancelled"

# From outside: the real window takes Enter from the X server like any window.
out=$build/outside.txt
wine "$exe" --run-setup-dialog >"$out" 2>&1 &
pid=$!
window=""
for _ in $(seq 1 300); do
  window=$(xdotool search --onlyvisible --name '^Setup$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "FAIL: no Setup window for xdotool"; kill "$pid" 2>/dev/null || true; exit 1
fi
sleep 1
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --window "$window" Return
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  echo "FAIL: Enter did not close the Setup dialog"; kill "$pid"; exit 1
fi
wait "$pid" || true
cat "$out"
grep -q "accepted=1 mode=800x600 16bpp 75hz fullscreen=1 sound=1" "$out" || { echo "FAIL: outside Enter"; exit 1; }
echo "outside Enter: ok"
exit $status

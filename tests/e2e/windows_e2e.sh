#!/usr/bin/env bash
# The Windows build of the show under Wine, on an X display of its own: the
# Setup dialog (a real Win32 dialog) appears at its template's size, xdotool
# ticks "Windowed" and "Default screenmode", Enter opens the 640 x 480 window,
# a frame about 20 s into the show is neither black nor white, Escape ends the
# show with exit status 0; with no box ticked the show runs fullscreen. Then
# the archive tool tests and extracts the show's archive.
#
# usage: windows_e2e.sh SHOW_EXE MEGADATA_EXE DIALOG_UNITS_EXE RUN_DIR WORK_DIR
#   DIALOG_UNITS_EXE prints the dialog's client size and base units in pixels
#   for the fonts of this prefix; RUN_DIR holds megadata.rar and musik.mp3
#   (made by the Linux build); WORK_DIR takes the log and the screenshots
#   (dialog.png, scene.png).
set -euo pipefail
show=$1 megadata=$2 dialog_units=$3 rundir=$4 work=$5
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$here/../support/wine_run.sh

# A display of its own, and a Wine prefix (so a Wine server and desktop) of its
# own on that display: Wine's desktop process, which changes display modes,
# must sit on the display the show is on (with the desktop on another display,
# leaving fullscreen ends in an X error).
if [ -z "${SHOW_E2E_OWN_DISPLAY:-}" ]; then
  mkdir -p "$work"
  export SHOW_E2E_OWN_DISPLAY=1 WINEPREFIX=$work/wineprefix
  exec "$here/../support/own_display.sh" "$here/../support/wine_session.sh" "$0" "$@"
fi
mkdir -p "$work"

pid=""
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/show.log" ] && sed 's/^/  show: /' "$work/show.log" >&2
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  # Whatever Wine still runs for this display goes with it.
  WINEPREFIX=${WINEPREFIX:-} wineserver -k 2>/dev/null || true
  exit 1
}
# The display is this script's alone, so a window is found by its name.
# Prints "ID X Y WIDTH HEIGHT" once the window answers a geometry query.
find_window() {
  local name=$1 id="" deadline=$((SECONDS + 90))
  while [ $SECONDS -lt $deadline ]; do
    id=$(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then
      local X="" Y="" WIDTH="" HEIGHT="" SCREEN="" WINDOW=""
      eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null || true)"
      [ -n "$WIDTH" ] && { echo "$id $X $Y $WIDTH $HEIGHT"; return 0; }
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
# find_window, for a window that should come to WIDTHxHEIGHT: the show sizes
# its window to the client area just after showing it, so a read under load
# can land between the two; the last size read within 10 s is printed.
find_sized_window() {
  local name=$1 size=$2 found="" deadline=$((SECONDS + 10))
  found=$(find_window "$name") || return 1
  while [ $SECONDS -lt $deadline ]; do
    local id x y w h
    read -r id x y w h <<<"$found"
    [ "${w}x$h" = "$size" ] && break
    sleep 0.2
    found=$(find_window "$name") || return 1
  done
  echo "$found"
}
gone() { [ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true)" ]; }
# Presses a key that closes the window, again every half second until it is gone.
press_until_gone() {
  local window=$1 key=$2 name=$3
  for _ in $(seq 1 60); do
    gone "$name" && return 0
    xdotool key --window "$window" "$key" 2>/dev/null || true
    sleep 0.5
  done
  fail "$key did not close \"$name\""
}
# A picture of part of the screen.
grab() {
  local out=$1 x=$2 y=$3 w=$4 h=$5
  ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size 1024x768 -i "$DISPLAY" -frames:v 1 \
    -vf "crop=$w:$h:$x:$y" "$out"
}

cd "$rundir"
"$wine_run" "$show" >"$work/show.log" 2>&1 &
pid=$!

found=$(find_window Setup) || fail "no Setup dialog"
read -r dialog dx dy dw dh <<<"$found"
# 179 x 183 dialog units in the template's font. What that is in pixels
# depends on the face the system finds for the font's name, so it is asked of
# a dialog with the same font in this prefix. The base units must be those of
# an 8-point face (Windows' own: 6 x 13), not the system font's 8 x 16.
units=$("$wine_run" "$dialog_units" | tr -d '\r') || fail "dialog_units failed: $units"
read -r cw ch bx by <<<"$units"
[ "$bx" -ge 5 ] && [ "$bx" -le 7 ] && [ "$by" -ge 12 ] && [ "$by" -le 14 ] ||
  fail "base units of ${bx} x ${by} pixels are not an 8-point face's"
# Wine's X window for the dialog leaves out its 1-pixel edge, so allow a few
# pixels either way.
[ $((dw - cw)) -ge -4 ] && [ $((dw - cw)) -le 4 ] && [ $((dh - ch)) -ge -4 ] && [ $((dh - ch)) -le 4 ] ||
  fail "the dialog is ${dw}x$dh, not the ${cw}x$ch pixels of 179 x 183 dialog units (base units ${bx} x ${by})"
echo "dialog: ${dw}x$dh (client ${cw}x$ch, base units ${bx} x ${by})"
sleep 1 # a click before the dialog has laid out its controls is lost
grab "$work/dialog.png" "$dx" "$dy" "$dw" "$dh"

# A check box at dialog units (x, y, height h): its box sits at the left.
click_dlu() {
  xdotool mousemove --window "$dialog" $(( ($1 + 5) * dw / 179 )) $(( ($2 + $3 / 2) * dh / 183 )) click 1
  sleep 0.3
}
click_dlu 17 94 10 # "Windowed"
click_dlu 81 94 10 # "Default screenmode"
press_until_gone "$dialog" Return Setup

title="Dirad ArezOZ uzezudod"
found=$(find_sized_window "$title" 640x480) || fail "no show window titled \"$title\""
read -r window wx wy ww wh <<<"$found"
[ "${ww}x$wh" = 640x480 ] || fail "the show window is ${ww}x$wh, not 640x480"
echo "show window: ${ww}x$wh"

# Loading takes a few seconds under Wine; the frame comes well inside the
# scenes' part of the show (which ends at 61 s).
sleep 20
kill -0 "$pid" 2>/dev/null || fail "the show ended by itself"
# From 18 s a white flash fills one frame in seven: a grab may catch one, so
# up to five grabs, a third of a second apart, and the first that is not flat counts.
for _ in 1 2 3 4 5; do
  grab "$work/scene.png" "$wx" "$wy" 640 480
  stats=$(ffmpeg -loglevel error -i "$work/scene.png" -f rawvideo -pix_fmt gray - | od -An -tu1 -v |
    awk '{ for (i = 1; i <= NF; i++) { n++; if ($i < 16) dark++; else if ($i > 239) light++; else mid++ } }
         END { printf "%d %d %d %d", n, dark, light, mid }')
  read -r pixels dark light mid <<<"$stats"
  [ "$pixels" = 307200 ] || fail "the screenshot has $pixels pixels"
  # Neither black nor white: a good share of the frame is in between.
  [ "$mid" -gt $((pixels / 20)) ] && break
  sleep 0.3
done
[ "$mid" -gt $((pixels / 20)) ] || fail "the frame is flat: $dark dark, $light light, $mid in between"
echo "frame at about 20 s: $dark dark, $light light, $mid in between"

press_until_gone "$window" Escape "$title"
for _ in $(seq 1 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "still running 20 s after Escape"
wait "$pid" && status=0 || status=$?
pid=""
[ "$status" = 0 ] || fail "exit status $status after Escape"
echo "Escape: exit status 0"

# Again with no box ticked: fullscreen in the display's mode, titled "Visualizer".
"$wine_run" "$show" >"$work/show.log" 2>&1 &
pid=$!
found=$(find_window Setup) || fail "no Setup dialog the second time"
read -r dialog dx dy dw dh <<<"$found"
sleep 1
press_until_gone "$dialog" Return Setup
found=$(find_sized_window Visualizer 1024x768) || fail "no fullscreen window titled \"Visualizer\""
read -r window wx wy ww wh <<<"$found"
[ "${ww}x$wh" = 1024x768 ] || fail "the fullscreen window is ${ww}x$wh, not the display's 1024x768"
sleep 2
press_until_gone "$window" Escape Visualizer
for _ in $(seq 1 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "still running 20 s after Escape (fullscreen)"
wait "$pid" && status=0 || status=$?
pid=""
[ "$status" = 0 ] || fail "exit status $status after Escape (fullscreen)"
echo "fullscreen: ${ww}x$wh \"Visualizer\", Escape, exit status 0"

out=$("$wine_run" "$megadata" test megadata.rar 2>&1) || fail "megadata test: $out"
echo "megadata.exe test megadata.rar: ${out##*$'\n'}"

# Every member out through the Windows file services, byte for byte as the
# Linux build extracts them.
rm -rf "$work/extracted" "$work/extracted_linux"
out=$("$wine_run" "$megadata" extract megadata.rar -o "$work/extracted" -q 2>&1) || fail "megadata extract: $out"
"$rundir/../bin/megadata" extract megadata.rar -o "$work/extracted_linux" -q || fail "the Linux megadata extract failed"
diff -r "$work/extracted" "$work/extracted_linux" >/dev/null || fail "the members extracted under Wine differ from Linux's"
echo "megadata.exe extract: $(find "$work/extracted" -type f | wc -l) files, the same bytes as on Linux"

#!/usr/bin/env bash
# Drives the real show binary on an X display of its own with xdotool: the setup dialog
# appears, boxes are clicked at their template places, Enter opens the show
# window, Escape ends the show with exit status 0.
#
# usage: show_e2e.sh SHOW_BINARY RUN_DIR CASE
#   CASE windowed:   tick "Windowed" and "Default screenmode" -> 640x480 "Dirad ArezOZ uzezudod"
#   CASE fullscreen: no box ticked -> list item 0 in fullscreen, titled "Visualizer"
#   CASE cancel:     Escape in the dialog -> no show window, exit status 0
#   CASE nodisplay:  no display at all -> says so and ends, exit status 0, no hang
set -euo pipefail
show=$1 rundir=$2 case=$3

if [ "$case" = nodisplay ]; then
  cd "$rundir"
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy timeout 20 "$show" 2>&1) && status=0 || status=$?
  [ "$status" = 0 ] || { echo "FAIL: exit status $status (124: it hung)" >&2; echo "$out" >&2; exit 1; }
  grep -q "no display" <<<"$out" || { echo "FAIL: nothing said about the display: $out" >&2; exit 1; }
  echo "ok: $out"
  exit 0
fi

# Every case runs on an X server of its own: a key meant for this case's window
# can never reach another test's window, whatever ids the servers hand out.
if [ -z "${SHOW_E2E_OWN_DISPLAY:-}" ]; then
  SHOW_E2E_OWN_DISPLAY=1 exec "$(dirname "$0")/../support/own_display.sh" "$0" "$@"
fi

fail() { echo "FAIL: $*" >&2; kill "$pid" 2>/dev/null || true; exit 1; }
# Waits for a window of the show's process with exactly this name that answers
# a geometry query (a window seen while it is still being set up may be gone
# a moment later); prints "ID WIDTHxHEIGHT".
find_window() {
  local name=$1 id="" geometry="" deadline=$((SECONDS + 60))
  while [ $SECONDS -lt $deadline ]; do
    id=$(xdotool search --onlyvisible --pid "$pid" --name "^$name\$" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then
      geometry=$(xdotool getwindowgeometry "$id" 2>/dev/null | awk '/Geometry/ {print $2}' || true)
      [ -n "$geometry" ] && { echo "$id $geometry"; return 0; }
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# Waits up to 20 s for the show to end; its exit status is in $status.
wait_exit() {
  for _ in $(seq 1 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "still running 20 s after $1"
  wait "$pid" && status=0 || status=$?
}
# True while the window still belongs to the show's process and has the name
# it was found under (an id can be handed to a new window once this one goes).
still_ours() {
  local window=$1 name=$2
  kill -0 "$pid" 2>/dev/null || return 1
  [ "$(xdotool getwindowpid "$window" 2>/dev/null)" = "$pid" ] || return 1
  [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$name" ]
}
# Sends a key to one window of the show, and only while it is still the show's.
# The window may be gone before the key's release arrives (the key closes it),
# so a failed release is not a failure.
press() {
  still_ours "$1" "$3" || return 0
  xdotool key --window "$1" "$2" 2>/dev/null || true
}
# Presses a key that closes the window, again every half second until the
# window is gone (a key sent while the window is still settling can be lost).
press_until_gone() {
  local window=$1 key=$2 name=$3
  for _ in $(seq 1 40); do
    still_ours "$window" "$name" || return 0
    press "$window" "$key" "$name"
    sleep 0.5
  done
}
# Dialog units to pixels for the dialog's 8-point font: x * 6 / 4, y * 13 / 8.
click_dlu() {
  local window=$1 x=$2 y=$3 w=$4 h=$5
  still_ours "$window" Setup || fail "the Setup dialog went away"
  # The check mark sits at the left of the control's rectangle.
  xdotool mousemove --window "$window" $(( x * 6 / 4 + 6 )) $(( (y + h / 2) * 13 / 8 )) click 1
  sleep 0.3
}

cd "$rundir"
SDL_AUDIODRIVER=dummy "$show" > e2e_$case.log 2>&1 &
pid=$!

found=$(find_window Setup) || fail "no Setup dialog"
read -r dialog geometry <<<"$found"
[ "$geometry" = "268x297" ] || fail "dialog is $geometry, not 268x297 (179 x 183 dialog units)"
# The dialog takes clicks while it has the focus.
xdotool windowfocus --sync "$dialog" 2>/dev/null || true

# Without music in the run folder the show would stop after loading with
# "Tried to play a song before loading anything!": play it without sound then.
if [ "$case" != cancel ] && [ ! -f musik.mp3 ]; then
  click_dlu "$dialog" 64 115 45 10  # "Nosound"
fi

case $case in
  windowed)
    click_dlu "$dialog" 17 94 50 10   # "Windowed"
    click_dlu "$dialog" 81 94 79 10   # "Default screenmode"
    title="Dirad ArezOZ uzezudod" want="640x480" ;;
  fullscreen)
    title="Visualizer" want="" ;;
  cancel)
    press_until_gone "$dialog" Escape Setup
    wait_exit Escape
    [ "$status" = 0 ] || fail "exit status $status after Cancel"
    echo "ok: cancelled, exit status 0"
    exit 0 ;;
esac
press_until_gone "$dialog" Return Setup

found=$(find_window "$title") || fail "no show window titled \"$title\""
read -r window geometry <<<"$found"
[ -z "$want" ] || [ "$geometry" = "$want" ] || fail "show window is $geometry, not $want"
sleep 1
press_until_gone "$window" Escape "$title"
wait_exit Escape
[ "$status" = 0 ] || { cat e2e_$case.log >&2; fail "exit status $status"; }
echo "ok: $title $geometry, Escape, exit status 0"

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

. "$(dirname "$0")/e2e_lib.sh"

cd "$rundir"
SDL_AUDIODRIVER=dummy "$show" > "e2e_$case.log" 2>&1 &
pid=$!

found=$(find_window Setup) || fail "no Setup dialog"
read -r dialog geometry <<<"$found"
[ "$geometry" = "268x297" ] || fail "dialog is $geometry, not 268x297 (179 x 183 dialog units)"
# The dialog takes clicks while it has the focus.
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
# A click that arrives before the dialog has laid out its controls is lost.
sleep 1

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
[ "$status" = 0 ] || { cat "e2e_$case.log" >&2; fail "exit status $status"; }
echo "ok: $title $geometry, Escape, exit status 0"

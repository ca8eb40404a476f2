#!/usr/bin/env bash
# The real show against bad input, one case per call, each on an X server of
# its own: a damaged or missing archive, music that cannot be played, no sound
# device, Escape during loading, the window closed during the show. Each case
# must end with its own message (a message box, clicked away) or behaviour and
# exit status 0, with no crash, no hang and no sanitizer report.
#
# usage: bad_input_e2e.sh SHOW RUN_DIR WORK_DIR CLOSE_HELPER CASE
set -euo pipefail
show=$1 rundir=$2 work=$3 closer=$4 case=$5

if [ -z "${SHOW_E2E_OWN_DISPLAY:-}" ]; then
  SHOW_E2E_OWN_DISPLAY=1 exec "$(dirname "$0")/../support/own_display.sh" "$0" "$@"
fi
. "$(dirname "$0")/e2e_lib.sh"
pid=""

dir=$work/$case
rm -rf "$dir"; mkdir -p "$dir"
cp "$rundir/megadata.rar" "$rundir/musik.mp3" "$dir/"
archive=$dir/megadata.rar
size=$(stat -c %s "$archive")
# Writes bytes (hex pairs) at an offset of the archive.
poke() { printf "$(sed 's/\(..\)/\\x\1/g' <<<"$2")" | dd of="$archive" bs=1 seek="$1" conv=notrunc status=none; }
flip() { local b; b=$(od -An -tu1 -j "$1" -N1 "$archive" | tr -d ' '); poke "$1" "$(printf '%02x' $(( b ^ 0xFF )))"; }

# What each case does to the run folder (and the sound driver), and what must follow:
#   error:TEXT  a message box whose caption and text appear as "CAPTION: TEXT"
#   show        the show window and no message; Escape ends it (close: closing
#               the window does)
driver=dummy expect="show" action=escape
case $case in
  archive_missing)      rm "$archive"; expect="error:Error!: Error loading effect!" ;;
  archive_empty)        : >"$archive"; expect="error:Error!: Error loading effect!" ;;
  archive_directory)    rm "$archive"; mkdir "$archive"; expect="error:Error!: Error loading effect!" ;;
  # A FIFO with no writer: opening it must not wait for one.
  archive_fifo)         rm "$archive"; mkfifo "$archive"; expect="error:Error!: Error loading effect!" ;;
  archive_cut_20)       truncate -s 20 "$archive"; expect="error:Error!: Error loading effect!" ;;
  # The meshes come first in the archive, the pictures after them: cut or
  # damaged there, pictures stay empty and the show plays.
  archive_cut_half)     truncate -s $((size / 2)) "$archive" ;;
  archive_cut_last)     truncate -s $((size - 1)) "$archive" ;;
  # Flipped bytes inside the packed data: that member fails its check, and so
  # does every member after it in the solid stream.
  archive_flip_data)    for o in $((size / 3)) $((size / 3 + 1000)); do flip $o; done ;;
  # Damage in the first mesh: every mesh of the solid stream is lost.
  archive_flip_mesh)    flip 100; flip 200; expect="error:Error!: Error loading effect!" ;;
  # Flipped bytes in the main header and in the first member's header.
  archive_flip_headers) flip 10; flip 25; flip 40; expect="error:Error!: Error loading effect!" ;;
  # The first member claims 0xFFFFFFF0 packed bytes.
  archive_huge_member)  poke 27 f0ffffff; expect="error:Error!: Error loading effect!" ;;
  music_missing)        rm "$dir/musik.mp3"; expect="error:Sound Error: Tried to play a song before loading anything!" ;;
  music_empty)          : >"$dir/musik.mp3"; expect="error:Sound Error: Tried to play a song before loading anything!" ;;
  music_directory)      rm "$dir/musik.mp3"; mkdir "$dir/musik.mp3"; expect="error:Sound Error: Tried to play a song before loading anything!" ;;
  music_fifo)           rm "$dir/musik.mp3"; mkfifo "$dir/musik.mp3"; expect="error:Sound Error: Tried to play a song before loading anything!" ;;
  music_not_mp3)        head -c 5000 /dev/urandom >"$dir/musik.mp3"; expect="error:Sound Error: Tried to play a song before loading anything!" ;;
  # A stream whose every pass decodes to nothing: it ends at once, silence.
  music_decodes_nothing) cp "$(dirname "$0")/../../fuzz/music/corpus/mp3/damaged_tag_endless_loop.mp3" "$dir/musik.mp3" ;;
  no_sound_device)      driver=alsa ;;
  escape_while_loading) action=escape_at_once ;;
  close_window)         action=close ;;
  *) echo "unknown case $case" >&2; exit 2 ;;
esac

cd "$dir"
SDL_AUDIODRIVER=$driver "$show" >out.log 2>err.log &
pid=$!
# The dialog as it comes: sound on, no box ticked, so OK takes the first mode of
# the list in fullscreen (on the virtual display its one mode, and no mode
# switch). No clicks: a click can be lost while a busy machine still lays the
# dialog out, and a case must not hang on which boxes it managed to tick.
found=$(find_window Setup) || fail "no Setup dialog"
read -r dialog geometry <<<"$found"
press_until_gone "$dialog" Return Setup

# A message box: SDL draws it in a process of its own, so it is found by name
# on this case's own server. Its one button lies along the bottom edge.
box_id() { xwininfo -root -tree 2>/dev/null | awk -v n="\"$1\": " 'index($0, n) {print $1; exit}'; }
click_box_away() {
  local caption=$1 id geometry w h
  for _ in $(seq 1 20); do
    id=$(box_id "$caption")
    [ -n "$id" ] || return 0
    geometry=$(xdotool getwindowgeometry "$id" 2>/dev/null | awk '/Geometry/ {print $2}')
    w=${geometry%x*} h=${geometry#*x}
    [ -n "$w" ] && xdotool mousemove --window "$id" $((w / 2)) $((h - 20)) click 1 2>/dev/null || true
    sleep 0.5
  done
}

title="Visualizer"  # the fullscreen window's title
# Until the show ends: a message box is noted and clicked away (one may come
# after the window, as the music's does when playback cannot start); the show
# window gets the case's action, again every half second while it stays
# (a key sent while the window is still settling can be lost).
boxes="" shown="" next_action=0
deadline=$((SECONDS + 90))
while kill -0 "$pid" 2>/dev/null; do
  if [ $SECONDS -ge $deadline ]; then
    # Where it hangs, for the log (gdb is optional).
    command -v gdb >/dev/null && timeout 30 gdb -p "$pid" -batch -ex "thread apply all bt" >gdb.log 2>&1
    fail "still running after 90 s (boxes: ${boxes:-none}, window: ${shown:-never}); stacks: $(cat gdb.log 2>/dev/null | grep -E '^#|^Thread' | head -60)"
  fi
  for caption in "Error!" "Error" "Sound Error" "OpenGL Setup Error!" "Fejl"; do
    if [ -n "$(box_id "$caption")" ]; then
      boxes="$boxes[$caption]"
      click_box_away "$caption"
    fi
  done
  id=$(xdotool search --onlyvisible --pid "$pid" --name "^$title\$" 2>/dev/null | head -n 1 || true)
  if [ -n "$id" ]; then
    now=$(date +%s%N)
    if [ -z "$shown" ]; then
      shown=yes
      # Escape while loading goes at once; the others once the show runs.
      [ "$action" = escape_at_once ] && next_action=$now || next_action=$((now + 1000000000))
    fi
    if [ "$now" -ge "$next_action" ]; then
      case $action in
        escape|escape_at_once) press "$id" Escape "$title" ;;
        close) "$closer" "$id" >/dev/null 2>&1 || true ;;
      esac
      next_action=$((now + 500000000))
    fi
  fi
  sleep 0.1
done
wait "$pid" && status=0 || status=$?
outcome="window: ${shown:-never}, boxes: ${boxes:-none}"

log=$(cat err.log)
if grep -qE "AddressSanitizer|LeakSanitizer|runtime error:|Segmentation|Aborted" err.log; then
  fail "sanitizer or crash report: $log"
fi
[ "$status" = 0 ] || fail "exit status $status after $outcome: $log"
case $expect in
  error:*)
    [ -n "$boxes" ] || fail "expected the message \"${expect#error:}\", got $outcome: $log"
    grep -qF -- "${expect#error:}" err.log || fail "expected \"${expect#error:}\" on stderr: $log" ;;
  show)
    [ "$shown" = yes ] && [ -z "$boxes" ] || fail "expected the show to play, got $outcome: $log" ;;
esac
echo "ok: $case -> $outcome, exit status 0"

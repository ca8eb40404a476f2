# Shared by the end-to-end scripts: finding the show's windows, keys and clicks
# sent only to windows of the process under test ($pid), bounded waits.
# Sourced, with $pid set once the show has started.

# Ends the show for good: SDL turns SIGTERM into a quit event, which a process
# blocked in a message box never reads, so what is still there after a moment
# (the show, and a message box process it forked) is killed outright.
stop_show() {
  [ -n "${pid:-}" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 20); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  pkill -KILL -P "$pid" 2>/dev/null || true
  kill -KILL "$pid" 2>/dev/null || true
}
fail() { echo "FAIL: $*" >&2; stop_show; exit 1; }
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

#!/usr/bin/env bash
# Runs COMMAND (the installed show's launcher) on the current display, waits
# for its Setup dialog and presses Escape in it: the show must end with exit
# status 0.
#
# usage: play_escape.sh COMMAND
set -uo pipefail
source "$(dirname "$0")/../e2e/e2e_lib.sh"

# The launcher replaces itself with the show, so the windows belong to this pid.
# A desktop entry quotes a path with spaces in it whole.
if [[ $1 == \"*\" ]]; then argv=("${1:1:${#1}-2}"); else read -ra argv <<<"$1"; fi
"${argv[@]}" &
pid=$!
read -r dialog geometry < <(find_window Setup) || fail "no Setup dialog appeared"
echo "Setup dialog $geometry"
press_until_gone "$dialog" Escape Setup
wait_exit "Escape in the Setup dialog"
[ "$status" = 0 ] || { echo "FAIL: exit status $status" >&2; exit 1; }
exit 0

#!/usr/bin/env bash
# Runs a command on an X server of its own: a new Xvfb on a display number the
# server picks itself (-displayfd, so two of these starting at once never race
# for one number), kept up until the command ends (-noreset: a server that
# resets whenever its last client leaves turns away a client that connects
# during the reset). The server goes when the command ends.
#
# usage: own_display.sh COMMAND [ARG...]
set -uo pipefail

fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$fifo" 2>/dev/null &
server=$!
# The server writes its display number once it is ready for clients.
read -r -t 30 number <"$fifo" || number=""
rm -f "$fifo"
if [ -z "$number" ]; then
  echo "own_display: Xvfb did not start" >&2
  kill "$server" 2>/dev/null
  exit 1
fi
stop() { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; }
trap stop EXIT

DISPLAY=:$number "$@"

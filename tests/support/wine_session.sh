#!/usr/bin/env bash
# Runs a command with a Wine server kept up for the whole of it: the Windows
# tests start many Wine processes, some at the same moment, and a process that
# starts while the server is starting or stopping loses its connection
# ("recvmsg: Connection reset by peer"). The prefix is made first if needed
# (see wine_run.sh); the server stops when the command ends.
#
# usage: wine_session.sh COMMAND [ARG...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/../../build-win32/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
"$here/wine_run.sh" cmd /c exit 0 || { echo "wine_session: Wine does not start" >&2; exit 1; }
wineserver -p
stop() { wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; }
trap stop EXIT
"$@"

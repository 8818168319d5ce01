#!/bin/sh
# The wineserver of the Windows tests (WINEPREFIX set by CTest):
#   wine-session.sh start WINESERVER RUN   makes the prefix when missing, starts a
#                                          persistent wineserver and runs v02c.exe once,
#                                          which must succeed
#   wine-session.sh stop WINESERVER        ends that wineserver
set -eu
case "$1" in
  start)
    mkdir -p "$WINEPREFIX"
    # The server stays in the background: it must hold none of CTest's output pipes. One
    # that runs already for the prefix (a session not stopped) serves as well.
    "$2" -p </dev/null >/dev/null 2>&1 || true
    # The first run makes the prefix, which takes a while; it must show the help screen.
    "$3" -q -? </dev/null >/dev/null 2>&1
    ;;
  stop)
    "$2" -k </dev/null >/dev/null 2>&1 || true
    ;;
esac

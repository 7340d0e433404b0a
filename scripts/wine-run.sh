#!/usr/bin/env bash
# Runs a Windows program of the cross-build under 64-bit wine: the emulator CMake and ctest use
# for the Windows test programs (cmake/mingw-w64.cmake).
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]   -> the program's output and exit code
#   scripts/wine-run.sh --prepare                -> only makes the prefix (no wineserver left)
# The prefix is $WINEPREFIX when the caller gives one (scripts/test-windows.sh gives each run its
# own), otherwise one kept in the user's cache folder. A new prefix is made once, with no output
# inherited by wine's helper processes (they would hold a caller's pipe open), and with wine's
# X11 driver told not to let a window manager manage windows: closing a window then takes
# milliseconds instead of two seconds.
set -u
export WINEPREFIX=${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/vellumark-windows/wine-prefix}
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

if [ ! -f "$WINEPREFIX/.vellumark-ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.vellumark-ready" ]; then
    wine wineboot --init </dev/null >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
    wineserver -w </dev/null >/dev/null 2>&1
    touch "$WINEPREFIX/.vellumark-ready"
  fi
  exec 9>&-
fi
[ "${1:-}" = --prepare ] && exit 0
exec wine "$@"

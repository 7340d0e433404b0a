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

# A prefix is used only once it is whole: made, set, and its server ended, which writes the
# registry to disk. A prefix used before that has no registry, and wine sets it up again under
# the programs that start meanwhile.
if [ ! -f "$WINEPREFIX/.vellumark-ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.vellumark-ready" ]; then
    made=0
    wine wineboot --init </dev/null >/dev/null 2>&1 &&
      wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
        </dev/null >/dev/null 2>&1 || made=$?
    wineserver -w </dev/null >/dev/null 2>&1
    if [ $made -ne 0 ] || ! grep -q '^\[Software\\\\Wine\\\\X11 Driver\]' "$WINEPREFIX/user.reg" 2>/dev/null; then
      echo "wine-run: the wine prefix $WINEPREFIX could not be made (status $made)" >&2
      exit 1
    fi
    touch "$WINEPREFIX/.vellumark-ready"
  fi
  exec 9>&-
fi
[ "${1:-}" = --prepare ] && exit 0

# The machine of a PE program file ("8664" for 64-bit x86), or nothing for anything else.
pe_machine() {
  [ -f "$1" ] || return 0
  local header
  header=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')
  [ -n "$header" ] && [ "$(od -An -tx1 -j"$header" -N4 "$1" 2>/dev/null | tr -d ' ')" = 50450000 ] ||
    return 0
  od -An -tx2 -j$((header + 4)) -N2 "$1" | tr -d ' '
}

# A 64-bit program starts on wine's 64-bit loader. Debian's `wine` starts every program on the
# 32-bit loader, which hands a 64-bit one to start.exe: its CreateProcess forks twice and execs
# the 64-bit loader, and when that new process ends before it has become a Windows process (a
# fork that failed, a process killed at birth) wine keeps no reason (wine 8's spawn_process
# ignores the failures of its second fork): start.exe says only "Application could not be
# started ... ShellExecuteEx failed: Internal error." and the program never ran. Started here,
# the program is the process this script becomes, and a fork that fails is the shell's, which
# tries again.
loader=wine
if [ "$(pe_machine "${1:-}")" = 8664 ]; then
  for candidate in /usr/lib/wine/wine64 "$(command -v wine64)"; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then
      loader=$candidate
      break
    fi
  done
fi
# A test program (cmake/VellumarkTesting.cmake) marks its start: its first code makes the file
# named in VELLUMARK_STARTED_MARK (tests/support/started_mark_windows.cpp), whose name its file
# holds. Started by ctest to run its tests or to list them, or by scripts/test-windows.sh, a
# failure without the mark is wine's, before any of the program ran, never the test's: the
# program is started again, twice at the most, and the run says so. Whatever the program itself
# did stands. Any other program (the project's own, wine's) is started once.
marks_its_start() {
  [ -f "$1" ] &&
    LC_ALL=C grep -qaP 'V\x00E\x00L\x00L\x00U\x00M\x00A\x00R\x00K\x00_\x00S\x00T\x00A\x00R\x00T\x00E\x00D\x00_\x00M\x00A\x00R\x00K\x00' "$1"
}
marks_its_start "${1:-}" || exec "$loader" "$@"

mark=$(mktemp "${TMPDIR:-/tmp}/vellumark-started.XXXXXX")
trap 'rm -f "$mark"' EXIT
export VELLUMARK_STARTED_MARK="Z:${mark//\//\\}"
for attempt in 1 2 3; do
  rm -f "$mark"
  "$loader" "$@"
  status=$?
  if [ $status -eq 0 ] || [ -e "$mark" ] || [ $attempt -eq 3 ]; then exit $status; fi
  echo "wine-run: wine ended $1 with status $status before the program started; starting it again" >&2
done

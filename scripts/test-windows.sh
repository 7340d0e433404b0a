#!/usr/bin/env bash
# Builds the Windows program (scripts/build-windows.sh) and runs its tests under 64-bit wine:
# the logic and platform test programs through ctest, the real compiler's ISCC.exe started
# directly by the Windows process module, and the installer of the program itself, installed
# silently and started.
# The run has a wine prefix of its own, made fresh and removed at the end, with one lasting
# wineserver started with no inherited output (wine's helper processes would otherwise hold
# ctest's pipes open), ended at the end.
#   scripts/test-windows.sh [ctest arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELLUMARK_WINDOWS_BUILD:-$root/build-windows}
jobs=${VELLUMARK_JOBS:-4}

bash "$root/scripts/build-windows.sh"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vellumark-wine.XXXXXX")
export WINEPREFIX=$scratch/prefix
xvfb_pids=()
cleanup() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  wineserver -w </dev/null >/dev/null 2>&1 || true
  for pid in "${xvfb_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT
# The window tests open their windows on a display of the run's own, which the wine session
# (started below) keeps for all of them; nothing of wine's appears on the caller's display.
unset WAYLAND_DISPLAY
# start_display NAME SIZE: a display of SIZE (WIDTHxHEIGHT) of the run's own; its number is left
# in $scratch/NAME.
start_display() {
  Xvfb -displayfd 3 -screen 0 "$2x24" -nolisten tcp 3>"$scratch/$1" </dev/null >/dev/null 2>&1 &
  xvfb_pids+=($!)
  for _ in $(seq 200); do [ -s "$scratch/$1" ] && break; sleep 0.1; done
  [ -s "$scratch/$1" ] || { echo "test-windows: Xvfb did not start" >&2; exit 1; }
}
start_display display 1280x1024
export DISPLAY=:$(cat "$scratch/display")

iscc_home=${ISCC_HOME:-$HOME/.cache/vellumark-iscc}
iscc_exe=$iscc_home/node_modules/innosetup/bin/ISCC.exe
[ -f "$iscc_exe" ] || { echo "test-windows: ISCC.exe is missing ($iscc_exe)" >&2; exit 1; }
iscc_win=Z:${iscc_exe//\//\\}
export VELLUMARK_ISCC_EXE=$iscc_win

echo "test-windows: wine prefix $WINEPREFIX"
"$root/scripts/wine-run.sh" --prepare
# The lasting server answers once it is ready. Its session (wine's services) is started by the
# first program; the programs that start meanwhile wait for it, and under load a start can then
# fail. So one test program is started first, alone, on the 64-bit loader the tests use, started
# again should wine end it before it ran (scripts/wine-run.sh): once it has listed its tests,
# every program ctest starts finds the session up.
wineserver -p </dev/null >/dev/null 2>&1
if ! "$root/scripts/wine-run.sh" "$build/tests/platform_tests.exe" --gtest_list_tests \
    </dev/null >/dev/null; then
  echo "test-windows: wine could not start a test program in the new prefix" >&2
  exit 1
fi

ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 900 "$@"

# Every window again with the display at 150 %, the scale users with low vision set, on a screen
# of 800 x 600, where a small screen meets large text: the prefix's resolution (LogPixels) is
# raised for this run alone, once nothing else runs in it, and the session restarted on a display
# of that size so that the programs started next take both. There the main window's own size is
# 800 x 600.
scaled_status=0
if [ -f "$build/tests/windows/windows_gui_tests.exe" ]; then
  set_dpi() {
    "$root/scripts/wine-run.sh" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
      /d "$1" /f </dev/null >/dev/null 2>&1
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
    export DISPLAY=$2
    wineserver -p </dev/null >/dev/null 2>&1
  }
  echo "test-windows: every window at 150 % on a screen of 800 x 600"
  start_display small 800x600
  wide=$DISPLAY
  set_dpi 144 ":$(cat "$scratch/small")"
  "$root/scripts/wine-run.sh" "$build/tests/windows/windows_gui_tests.exe" \
    '--gtest_filter=EveryWindowInSight*-*At800By600' </dev/null || scaled_status=$?
  set_dpi 96 "$wide"
fi

# The installer of the program itself, on a display of this run's own (a new wine session, so
# that wine's desktop process has it): a silent install, then the installed program starts and
# writes the first line of its diagnostic log.
wineserver -k </dev/null >/dev/null 2>&1 || true
wineserver -w </dev/null >/dev/null 2>&1 || true
setup=$(ls "$build"/dist/Vellumark-*-setup.exe)
echo "test-windows: installing $(basename "$setup") silently, then starting the program"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -u
  run=$1 setup=$2
  "$run" "$setup" /VERYSILENT /SUPPRESSMSGBOXES /NORESTART </dev/null >/dev/null 2>&1
  installed="$WINEPREFIX/drive_c/Program Files/Vellumark/vellumark.exe"
  [ -f "$installed" ] || { echo "test-windows: the installer left no $installed" >&2; exit 1; }
  # The shortcut is where Windows lists the programs of every user, with no folder of its own.
  shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vellumark.lnk"
  [ -f "$shortcut" ] || { echo "test-windows: the installer left no $shortcut" >&2; exit 1; }
  appdata=$("$run" cmd /c echo %APPDATA% </dev/null 2>/dev/null | tr -d "\r")
  log=$("$run" winepath -u "$appdata\\Orrisby\\Tallowmere\\logs\\vellumark.log" </dev/null 2>/dev/null)
  # By its file on the host, so that it starts on the 64-bit loader (scripts/wine-run.sh).
  "$run" "$installed" </dev/null >/dev/null 2>&1 &
  started=1
  # A guard against waiting for ever, not a measure.
  for _ in $(seq 240); do
    if grep -q "Application logging started." "$log" 2>/dev/null; then started=0; break; fi
    sleep 0.5
  done
  wineserver -k </dev/null >/dev/null 2>&1
  wait
  [ $started -eq 0 ] || echo "test-windows: the installed program did not start (nothing in $log)" >&2
  exit $started' _ "$root/scripts/wine-run.sh" "$setup"
echo "test-windows: the installed program started"
[ "$scaled_status" -eq 0 ] || { echo "test-windows: the windows at 150 % failed" >&2; exit 1; }

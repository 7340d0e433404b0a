#!/usr/bin/env bash
# private-desktop.sh [--screen WIDTHxHEIGHT] [--window-manager] COMMAND [ARG...]
# Runs COMMAND on a desktop of its own: a runtime folder, an X display (Xvfb, whose number the
# X server picks itself, so that two desktops started at once never take the same one) and a
# D-Bus session bus started with both in its environment, so that what it starts on demand (the
# accessibility bus, whose socket is named after the display) lives in that folder too. Settings
# are kept in memory: nothing is written into the user's settings database. Everything ends
# with COMMAND, whose exit status this script returns.
#   --screen           the screen's size (1280x1024 unless given)
#   --window-manager   a window manager (openbox) on the display, as users have one: windows get
#                      frames around them, and COMMAND starts once it manages the screen
set -u
screen=1280x1024 manager=''
while [ $# -gt 0 ]; do
  case $1 in
    --screen) screen=$2; shift 2 ;;
    --window-manager) manager=openbox; shift ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || {
  echo "usage: private-desktop.sh [--screen WIDTHxHEIGHT] [--window-manager] COMMAND [ARG...]" >&2
  exit 2
}
for tool in Xvfb dbus-daemon $manager ${manager:+xprop}; do
  command -v "$tool" >/dev/null || { echo "private-desktop.sh: $tool is not installed" >&2; exit 127; }
done

runtime=$(mktemp -d "${TMPDIR:-/tmp}/vellumark-desktop.XXXXXX")
xvfb='' bus='' wm=''
end_desktop() {
  [ -n "$wm" ] && { kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null; }
  [ -n "$bus" ] && { kill "$bus" 2>/dev/null; wait "$bus" 2>/dev/null; }
  [ -n "$xvfb" ] && { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }
  rm -rf "$runtime"
}
trap end_desktop EXIT
trap 'exit 130' INT TERM HUP

# Each server tells where it can be reached once it is ready; a server that fails closes the
# pipe without a word.
mkfifo "$runtime/display" "$runtime/bus"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$runtime/display" </dev/null >/dev/null 2>&1 &
xvfb=$!
read -r number <"$runtime/display" || number=''
[ -n "$number" ] || { echo "private-desktop.sh: the X server did not start" >&2; exit 1; }

export XDG_RUNTIME_DIR=$runtime DISPLAY=":$number" GSETTINGS_BACKEND=memory
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS NO_AT_BRIDGE
dbus-daemon --session --nofork --print-address=3 3>"$runtime/bus" </dev/null >/dev/null 2>&1 &
bus=$!
read -r address <"$runtime/bus" || address=''
[ -n "$address" ] || { echo "private-desktop.sh: the session bus did not start" >&2; exit 1; }
export DBUS_SESSION_BUS_ADDRESS=$address

if [ -n "$manager" ]; then
  "$manager" --sm-disable </dev/null >/dev/null 2>&1 &
  wm=$!
  # A window manager that manages the screen names its own window on the root window; a guard
  # against waiting for ever, not a measure.
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.05
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    { echo "private-desktop.sh: the window manager did not start" >&2; exit 1; }
fi

"$@"

#!/usr/bin/env bash
# atspi-dump.sh FRAME_TITLE PROGRAM [ARGS...]
# Reads a window as a screen reader does. Starts PROGRAM inside a private D-Bus session with its
# own accessibility bus (so nothing of the desktop's session is touched), waits for the frame
# FRAME_TITLE to appear, prints its accessible tree (atspi_tree.py) and stops PROGRAM.
# Needs a display, dbus, at-spi2-core and python3-pyatspi (Debian's /usr/bin/python3).
set -u
[ $# -ge 2 ] || { echo "usage: atspi-dump.sh FRAME_TITLE PROGRAM [ARGS...]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
unset NO_AT_BRIDGE
# A runtime folder of its own: the accessibility bus keeps its socket there under the display's
# number, where the bus of any other session on the same display would replace or remove it.
runtime=$(mktemp -d "${TMPDIR:-/tmp}/vellumark-atspi-dump.XXXXXX")
trap 'rm -rf "$runtime"' EXIT
XDG_RUNTIME_DIR=$runtime dbus-run-session -- bash -c '
  here=$1; frame=$2; shift 2
  /usr/libexec/at-spi-bus-launcher --launch-immediately & launcher=$!
  # Asked whether the bus has an owner, not for its address: asking for the address before the
  # launcher has taken its name would start a second launcher.
  # (Polled; the limits only end a wait for what never comes.)
  for _ in $(seq 600); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true && break
    sleep 0.1
  done
  # The program marks when its window is shown and active, with its first focus given and the
  # events of its opening handled: the reader meets it then, as a user meets an opened window.
  ready=$XDG_RUNTIME_DIR/window-ready
  VELLUMARK_WINDOW_READY=$ready "$@" & app=$!
  for _ in $(seq 1200); do
    [ -e "$ready" ] && break
    kill -0 $app 2>/dev/null || break
    sleep 0.1
  done
  [ -e "$ready" ] || echo "atspi-dump: the window was never shown active with its focus given" >&2
  /usr/bin/python3 "$here/atspi_tree.py" "$frame"; rc=$?
  kill $app 2>/dev/null; wait $app 2>/dev/null
  kill $launcher 2>/dev/null; wait
  exit $rc
' bash "$here" "$@"

#!/usr/bin/env bash
# run.sh PROGRAM SPEECH_SERVER [e2e.py options and journeys]
# Runs the end-to-end journeys (e2e.py), which make a desktop of their own (display, session and
# accessibility buses), so that nothing of the desktop or test session it runs in is touched.
# Exits 77 (skipped) when the tools are missing, except in CI, where they must be there.
set -u
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 2 ] || { echo "usage: run.sh PROGRAM SPEECH_SERVER [OPTIONS] [JOURNEY...]" >&2; exit 2; }
program=$1 speech=$2
shift 2
missing=()
for tool in Xvfb openbox xdotool dbus-daemon dbus-send; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
[ -x /usr/libexec/at-spi-bus-launcher ] || missing+=(at-spi2-core)
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || missing+=(python3-pyatspi)
if [ ${#missing[@]} -gt 0 ]; then
  echo "end-to-end tools missing: ${missing[*]}" >&2
  [ -n "${CI:-}" ] && exit 1
  exit 77
fi
exec /usr/bin/python3 "$here/e2e.py" --program "$program" --speech-server "$speech" "$@"

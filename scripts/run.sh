#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vellumark on the desktop.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Vellumark needs a desktop to open its window: no display is set (DISPLAY or WAYLAND_DISPLAY)." >&2
  exit 1
fi
exec "$root/build/src/app/vellumark"

#!/usr/bin/env bash
# Installs what is missing (the real Inno Setup compiler for the tests included), builds, and
# runs every test: plain tests in parallel, GUI tests one at a time on a virtual display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" --test
bash "$root/scripts/build.sh"
bash "$root/scripts/iscc.sh" --check
cd "$root/build"
# A runtime folder of this run's own: the accessibility bus keeps its socket there, at a path
# that every test run of the user shares otherwise, so that a second run on the same machine
# replaces or removes it under the first.
runtime=$(mktemp -d "${TMPDIR:-/tmp}/vellumark-runtime.XXXXXX")
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
# GUI tests need a display and a session bus (the accessibility checks talk over it).
dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --output-on-failure -j"$(nproc)"

# The Windows program: cross-built, its tests run under wine, its installer installed and
# started (scripts/test-windows.sh). VELLUMARK_SKIP_WINDOWS=1 leaves it out of a quick local run.
if [ "${VELLUMARK_SKIP_WINDOWS:-}" != 1 ]; then
  bash "$root/scripts/test-windows.sh"
fi

#!/usr/bin/env bash
# Installs what is missing (the real Inno Setup compiler for the tests included), builds, and
# runs every test: plain tests in parallel, GUI tests one at a time on a virtual display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" --test
bash "$root/scripts/build.sh"
bash "$root/scripts/iscc.sh" --check
cd "$root/build"
# GUI tests need a display and a session bus (the accessibility checks talk over it): a desktop
# of this run's own, with its own runtime folder, so that another run on the same machine takes
# neither its display nor its accessibility bus.
bash "$root/tests/support/private-desktop.sh" ctest --output-on-failure -j"$(nproc)"

# The Windows program: cross-built, its tests run under wine, its installer installed and
# started (scripts/test-windows.sh). VELLUMARK_SKIP_WINDOWS=1 leaves it out of a quick local run.
if [ "${VELLUMARK_SKIP_WINDOWS:-}" != 1 ]; then
  bash "$root/scripts/test-windows.sh"
fi

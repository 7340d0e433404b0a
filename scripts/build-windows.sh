#!/usr/bin/env bash
# Cross-builds the Windows program with mingw-w64 into build-windows/:
#   build-windows/src/app/vellumark.exe   the program (64-bit, static: no DLL but the system's)
#   build-windows/dist/Vellumark-<version>-setup.exe   its installer
# Installs what is missing (scripts/install-deps.sh --test --windows: the compilers, wine and the
# real Inno Setup compiler), builds the Windows libraries once into the user's cache folder
# (scripts/windows-deps.sh), then the program, its test programs and its installer.
# VELLUMARK_JOBS sets the parallel jobs (4).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELLUMARK_WINDOWS_BUILD:-$root/build-windows}
jobs=${VELLUMARK_JOBS:-4}

bash "$root/scripts/install-deps.sh" --test --windows
prefix=$(VELLUMARK_JOBS=$jobs bash "$root/scripts/windows-deps.sh" | tail -n1)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DVELLUMARK_WINDOWS_PREFIX="$prefix" \
  >/dev/null
nice cmake --build "$build" -j "$jobs"
echo "build-windows: $build/src/app/vellumark.exe"

#!/usr/bin/env bash
# Cross-builds the Windows program with mingw-w64 into build-windows/:
#   build-windows/src/app/vellumark.exe   the program (64-bit, static: no DLL but the system's)
#   build-windows/dist/Vellumark-<version>-setup.exe   its installer
# Installs what is missing (scripts/install-deps.sh --test --windows: the compilers, wine and the
# real Inno Setup compiler), builds the Windows libraries once into the user's cache folder
# (scripts/windows-deps.sh), then the program, its test programs and its installer.
# VELLUMARK_JOBS sets the parallel jobs (4; in CI, one per processor).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELLUMARK_WINDOWS_BUILD:-$root/build-windows}
# CI has the machine to itself; a developer's is shared.
default_jobs=4
[ -n "${CI:-}" ] && default_jobs=$(nproc)
jobs=${VELLUMARK_JOBS:-$default_jobs}

bash "$root/scripts/install-deps.sh" --test --windows
prefix=$(VELLUMARK_JOBS=$jobs bash "$root/scripts/windows-deps.sh" | tail -n1)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DVELLUMARK_WINDOWS_PREFIX="$prefix" \
  -DVELLUMARK_BUILD_BENCH=OFF \
  >/dev/null
nice cmake --build "$build" -j "$jobs"
echo "build-windows: $build/src/app/vellumark.exe"

# The program's own installer, made as users make theirs: its project file (copied into the
# build folder, where its relative paths point) written out by the program's generator, then
# compiled by the real compiler.
winpath() { printf 'Z:%s' "${1//\//\\}"; }
mkdir -p "$build/dist"
rm -f "$build"/dist/Vellumark-*-setup.exe
log=$build/dist/setup-build.log
if ! "$root/scripts/wine-run.sh" "$build/packaging/make_setup_script.exe" \
    "$(winpath "$build/vellumark-setup.json")" "$(winpath "$build/dist/vellumark-setup.iss")" \
    </dev/null >"$log" 2>&1; then
  cat "$log" >&2
  echo "build-windows: the installer script could not be written" >&2
  exit 1
fi
if ! bash "$root/scripts/iscc.sh" /Q "$build/dist/vellumark-setup.iss" >>"$log" 2>&1; then
  cat "$log" >&2
  echo "build-windows: the installer did not compile" >&2
  exit 1
fi
echo "build-windows: $(ls "$build"/dist/Vellumark-*-setup.exe)"

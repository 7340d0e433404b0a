#!/usr/bin/env bash
# Runs a libFuzzer target from a build that is not made for fuzzing: configures a clang
# fuzzing build of the project in BUILD_DIR (every library with sanitizers and coverage),
# builds only TARGET there and runs its ctest case, which fuzzes for the bounded time or number
# of runs set in tests/fuzz/CMakeLists.txt.
#   scripts/fuzz.sh TARGET BUILD_DIR
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: fuzz.sh TARGET BUILD_DIR" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
target=$1
build=$2
command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is not installed" >&2; exit 127; }
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELLUMARK_FUZZ=ON -DVELLUMARK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "$target"
cd "$build"
exec ctest --output-on-failure -R "^${target}_seeds\$"

#!/usr/bin/env bash
# Runs the whole test suite N times in a row, each run as scripts/test.sh runs it (the Windows
# tests under wine included, unless VELLUMARK_SKIP_WINDOWS=1), and tells for each run the tests
# that failed, how long it took and how busy the machine was.
#   scripts/test-repeat.sh [--fresh] N
# --fresh: the runs start from the state of a new machine: a new, empty home folder, so with no
# compiler cache and no wine prefix, into which the compiler is installed anew before the first
# run. The user's own home folder and cache are left alone; the new one is removed at the end.
# Only the Windows libraries are taken from the user's cache, where scripts/windows-deps.sh
# built them once: they are what the Windows build links, not a state of the tests, and take
# most of an hour to build.
# The output of every run is kept in build/test-repeat/. Exits 0 when every run passed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() { echo "usage: test-repeat.sh [--fresh] N" >&2; exit 2; }
fresh=0
if [ "${1:-}" = --fresh ]; then fresh=1; shift; fi
[ $# -eq 1 ] && [[ $1 =~ ^[1-9][0-9]*$ ]] || usage
runs=$1

set -e
bash "$root/scripts/install-deps.sh" --test
bash "$root/scripts/build.sh"
set +e

if [ $fresh -eq 1 ]; then
  home=$(mktemp -d "${TMPDIR:-/tmp}/vellumark-fresh-home.XXXXXX")
  end_fresh_home() {
    local prefix
    for prefix in "$home/.cache/vellumark-iscc/prefix" "$home/.wine"; do
      [ -d "$prefix" ] && WINEPREFIX=$prefix wineserver -k 2>/dev/null
    done
    rm -rf "$home"
  }
  trap end_fresh_home EXIT
  trap 'exit 130' INT TERM HUP
  [ "${VELLUMARK_SKIP_WINDOWS:-}" = 1 ] || export XDG_CACHE_HOME=${XDG_CACHE_HOME:-$HOME/.cache}
  export HOME=$home
  unset ISCC_HOME
  bash "$root/scripts/install-deps.sh" --test || exit 1
fi

logs="$root/build/test-repeat"
rm -rf "$logs"
mkdir -p "$logs"
failed_runs=0
for ((run = 1; run <= runs; run++)); do
  log="$logs/run-$run.log"
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  started=$(date +%s)
  (
    bash "$root/scripts/iscc.sh" --check || exit 1
    cd "$root/build" || exit 1
    status=0
    bash "$root/tests/support/private-desktop.sh" ctest --output-on-failure -j"$(nproc)" || status=1
    if [ "${VELLUMARK_SKIP_WINDOWS:-}" != 1 ]; then
      bash "$root/scripts/test-windows.sh" || status=1
    fi
    exit $status
  ) >"$log" 2>&1
  status=$?
  seconds=$(($(date +%s) - started))
  # The tests ctest names as failed (the Linux and the Windows run), and what the Windows run
  # itself says failed.
  failed=$( { sed -n '/The following tests FAILED:/,/^[^[:space:]]/p' "$log" |
                sed -n 's/^[[:space:]]*[0-9]* - \(.*\)$/\1/p'
              grep '^test-windows: .*\(fail\|could not\|did not\|no \)' "$log"; } )
  if [ $status -eq 0 ]; then
    verdict="passed"
  else
    failed_runs=$((failed_runs + 1))
    verdict="FAILED: ${failed:-(no test named; see the log)}"
  fi
  printf 'run %d/%d: %s (%d s; load average before %s, after %s)\n' "$run" "$runs" \
    "${verdict//$'\n'/; }" "$seconds" "$load" "$(cut -d' ' -f1-3 /proc/loadavg)"
done
echo "$((runs - failed_runs)) of $runs runs passed; their output is in $logs"
[ $failed_runs -eq 0 ]

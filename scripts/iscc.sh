#!/usr/bin/env bash
# Runs the real Inno Setup command-line compiler (ISCC.exe, 32-bit) under wine, for the tests.
#   scripts/iscc.sh [ISCC options] SCRIPT   -> ISCC's output (CR removed) and its exit code
#   scripts/iscc.sh --check                 -> exit 0 when the compiler can run here
# An argument that is an existing absolute host path is passed as its Z: Windows path.
# ISCC.exe comes from scripts/install-deps.sh --test (cache folder outside the repository).
set -u
iscc_home=${ISCC_HOME:-$HOME/.cache/vellumark-iscc}
exe="$iscc_home/node_modules/innosetup/bin/ISCC.exe"
export WINEPREFIX="$iscc_home/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

fail() { echo "iscc.sh: $*" >&2; exit 127; }
command -v wine >/dev/null 2>&1 || fail "wine is not installed"
# Without its 32-bit loader Debian's wine exits 0 silently: check for it.
[ -x /usr/lib/wine/wine ] || fail "the 32-bit wine loader is not installed"
[ -f "$exe" ] || fail "ISCC.exe is missing ($exe)"

# Make the 32-bit prefix once, serialised between parallel tests. It is made beside its place
# and moved there whole, so that a run cut short leaves no half-made prefix, and only once its
# server has ended: the server writes the registry to disk as it ends, and a prefix copied or
# used before that has none (wine then sets it up again and again, and never runs the program).
if [ ! -f "$WINEPREFIX/.ready" ]; then
  mkdir -p "$iscc_home"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.ready" ]; then
    new="$WINEPREFIX.new"
    rm -rf "$new"
    WINEPREFIX=$new WINEARCH=win32 wineboot --init >/dev/null 2>&1
    WINEPREFIX=$new wine "$exe" '/?' 2>&1 | grep -q 'Usage:' || fail "ISCC.exe does not run under wine"
    WINEPREFIX=$new wineserver -w
    touch "$new/.ready"
    rm -rf "$WINEPREFIX"
    mv "$new" "$WINEPREFIX"
  fi
  exec 9>&-
fi
[ "${1:-}" = "--check" ] && exit 0

args=()
for a in "$@"; do
  if [[ $a == /* && -e $a ]]; then a="Z:${a//\//\\}"; fi
  args+=("$a")
done
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
wine "$exe" "${args[@]}" </dev/null >"$out" 2>"$err"
rc=$?
tr -d '\r' <"$out"
tr -d '\r' <"$err" >&2
exit "$rc"

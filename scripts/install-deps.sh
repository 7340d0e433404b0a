#!/usr/bin/env bash
# Installs the Debian packages Vellumark needs to build (and, with --test, to run its tests,
# the real Inno Setup compiler under wine included). Idempotent: only what is missing is installed.
set -euo pipefail

want_tests=0
[ "${1:-}" = "--test" ] && want_tests=1

build_pkgs=(cmake g++ make pkg-config libwxgtk3.2-dev libgtk-3-dev nlohmann-json3-dev libpcre2-dev
  libssl-dev libicu-dev libspdlog-dev libspeechd-dev libgtest-dev libgmock-dev libbenchmark-dev)
test_pkgs=(xvfb xauth xdotool dbus dbus-x11 at-spi2-core python3-pyatspi util-linux clang libclang-rt-14-dev
  orca openbox)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
apt=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)

missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

pkgs=("${build_pkgs[@]}")
[ $want_tests -eq 1 ] && pkgs+=("${test_pkgs[@]}")
mapfile -t todo < <(missing "${pkgs[@]}")
if [ ${#todo[@]} -gt 0 ]; then
  echo "Installing: ${todo[*]}"
  "${apt[@]}" update -qq
  "${apt[@]}" install -y -qq --no-install-recommends "${todo[@]}" >/dev/null
fi

[ $want_tests -eq 1 ] || exit 0

# The real compiler for the tests: ISCC.exe is a 32-bit program, so wine needs its 32-bit loader.
if [ ! -x /usr/lib/wine/wine ]; then
  echo "Installing wine (32-bit) for the Inno Setup compiler"
  "${sudo_cmd[@]}" dpkg --add-architecture i386
  "${apt[@]}" update -qq
  "${apt[@]}" install -y -qq --no-install-recommends wine wine64 wine32:i386 >/dev/null
fi
iscc_home=${ISCC_HOME:-$HOME/.cache/vellumark-iscc}
if [ ! -f "$iscc_home/node_modules/innosetup/bin/ISCC.exe" ]; then
  command -v npm >/dev/null || "${apt[@]}" install -y -qq --no-install-recommends npm >/dev/null
  mkdir -p "$iscc_home"
  [ -f "$iscc_home/package.json" ] || echo '{"name":"vellumark-iscc","private":true}' > "$iscc_home/package.json"
  (cd "$iscc_home" && npm install --silent --no-audit --no-fund innosetup@6.4.1)
fi

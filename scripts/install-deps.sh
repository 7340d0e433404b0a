#!/usr/bin/env bash
# Installs the Debian packages Vellumark needs to build (and, with --test, to run its tests,
# the real Inno Setup compiler under wine included; with --windows, what the Windows cross-build
# needs: the mingw-w64 compilers, 64-bit wine and Debian's source-package index).
# Idempotent: only what is missing is installed.
set -euo pipefail

want_tests=0 want_windows=0
for a in "$@"; do
  case $a in
    --test) want_tests=1 ;;
    --windows) want_windows=1 ;;
    *) echo "usage: install-deps.sh [--test] [--windows]" >&2; exit 2 ;;
  esac
done

build_pkgs=(cmake g++ make pkg-config libwxgtk3.2-dev libgtk-3-dev nlohmann-json3-dev libpcre2-dev
  libssl-dev libicu-dev libspdlog-dev libspeechd-dev libgtest-dev libgmock-dev libbenchmark-dev)
test_pkgs=(xvfb xauth xdotool dbus dbus-x11 at-spi2-core python3-pyatspi util-linux clang libclang-rt-14-dev
  orca openbox x11-utils exfat-fuse exfatprogs)
windows_pkgs=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  libz-mingw-w64-dev dpkg-dev ninja-build xz-utils)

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
[ $want_windows -eq 1 ] && pkgs+=("${windows_pkgs[@]}")
mapfile -t todo < <(missing "${pkgs[@]}")
if [ ${#todo[@]} -gt 0 ]; then
  echo "Installing: ${todo[*]}"
  "${apt[@]}" update -qq
  "${apt[@]}" install -y -qq --no-install-recommends "${todo[@]}" >/dev/null
fi

if [ $want_windows -eq 1 ]; then
  # The Windows dependencies are built from Debian's own source packages: apt needs a deb-src
  # entry beside each deb one.
  src_list=/etc/apt/sources.list.d/vellumark-deb-src.sources
  if [ ! -f "$src_list" ] && [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      "${sudo_cmd[@]}" tee "$src_list" >/dev/null
    "${apt[@]}" update -qq
  fi
  # The Windows tests run under 64-bit wine.
  mapfile -t todo < <(missing wine wine64)
  if [ ${#todo[@]} -gt 0 ]; then
    "${apt[@]}" install -y -qq --no-install-recommends "${todo[@]}" >/dev/null
  fi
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

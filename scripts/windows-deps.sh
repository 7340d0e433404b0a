#!/usr/bin/env bash
# Builds the libraries of the Windows program (64-bit, static) from Debian's own source packages,
# once, into a cache folder keyed by their versions, the build flags and the compiler:
#   ${XDG_CACHE_HOME:-$HOME/.cache}/vellumark-windows/<key>/prefix
# Prints that prefix on its last line. Needs scripts/install-deps.sh --windows.
# wxWidgets (wxMSW, accessibility on, only core and base), ICU (its stub data: the program uses
# character properties and case mapping only), PCRE2, GoogleTest, Google Benchmark;
# nlohmann-json, spdlog and fmt are header-only, taken from the host's Debian packages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${VELLUMARK_JOBS:-4}
host=x86_64-w64-mingw32

wx_version=3.2.2+dfsg-2
icu_version=72.1-3+deb12u1
# The security update's source is missing on the mirror; the release's is the same library.
pcre2_version=10.42-1
gtest_version=1.12.1-0.2
benchmark_version=1.7.1-1

wx_flags=(--with-msw --disable-shared --enable-accessibility --with-zlib=sys --with-regex=builtin
  --without-libpng --without-libjpeg --without-libtiff --without-expat --without-liblzma
  --without-opengl --disable-stc --disable-webview --disable-mediactrl --disable-svg
  --disable-aui --disable-html --disable-propgrid --disable-ribbon --disable-richtext
  --disable-xrc --disable-sockets --disable-webrequest --disable-debugreport
  --disable-debug_info --disable-precomp-headers)
icu_flags=(--enable-static --disable-shared --with-data-packaging=static --disable-tests
  --disable-samples --disable-extras --disable-icuio --disable-layoutex --disable-tools)
cmake_flags=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake")
pcre2_flags=(-DPCRE2_SUPPORT_JIT=ON -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF)
gtest_flags=(-DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF)
benchmark_flags=(-DGIT_VERSION=1.7.1 -DBENCHMARK_ENABLE_TESTING=OFF
  -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF)
header_pkgs=(nlohmann-json3-dev libspdlog-dev libfmt-dev)

compiler=$($host-g++-posix --version | head -n1)
headers=$(dpkg-query -W -f='${Package}=${Version} ' "${header_pkgs[@]}")
key_text="wx=$wx_version ${wx_flags[*]}
icu=$icu_version ${icu_flags[*]}
pcre2=$pcre2_version ${pcre2_flags[*]}
gtest=$gtest_version ${gtest_flags[*]}
benchmark=$benchmark_version ${benchmark_flags[*]}
cmake=${cmake_flags[*]#-DCMAKE_TOOLCHAIN_FILE=*} $(cmake --version | head -n1)
headers=$headers
compiler=$compiler
layout=1"
key=$(printf '%s' "$key_text" | sha256sum | cut -c1-16)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/vellumark-windows/$key
prefix=$cache/prefix

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
exec 9>"$cache/lock"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$cache/work
rm -rf "$work" "$prefix"
mkdir -p "$work/src" "$prefix/bin"
printf '%s\n' "$key_text" > "$cache/key.txt"
log=$cache/build.log
: > "$log"
step() { echo "windows-deps: $*" >&2; echo "== $*" >> "$log"; }
run() { "$@" >> "$log" 2>&1 || { echo "windows-deps: failed: $* (log: $log)" >&2; tail -n 40 "$log" >&2; exit 1; }; }

step "fetching Debian sources"
(cd "$work/src" && run apt-get source -q "wxwidgets3.2=$wx_version" "icu=$icu_version" \
  "pcre2=$pcre2_version" "googletest=$gtest_version" "benchmark=$benchmark_version")
srcdir() { find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "$1" | head -n1; }
wx_src=$(srcdir 'wxwidgets3.2-*')
icu_src=$(srcdir 'icu-*')
pcre2_src=$(srcdir 'pcre2-*')
gtest_src=$(srcdir 'googletest-*')
benchmark_src=$(srcdir 'benchmark-*')

export CFLAGS=-O2 CXXFLAGS=-O2
# The posix thread model's compilers, whatever the host's default alternative is.
cross_cc=(CC=$host-gcc-posix CXX=$host-g++-posix)

step "PCRE2"
run cmake -S "$pcre2_src" -B "$work/pcre2" "${cmake_flags[@]}" -DCMAKE_INSTALL_PREFIX="$prefix" "${pcre2_flags[@]}"
run nice cmake --build "$work/pcre2" -j "$jobs" --target install

step "GoogleTest"
run cmake -S "$gtest_src" -B "$work/gtest" "${cmake_flags[@]}" -DCMAKE_INSTALL_PREFIX="$prefix" "${gtest_flags[@]}"
run nice cmake --build "$work/gtest" -j "$jobs" --target install

step "Google Benchmark"
run cmake -S "$benchmark_src" -B "$work/benchmark" "${cmake_flags[@]}" -DCMAKE_INSTALL_PREFIX="$prefix" "${benchmark_flags[@]}"
run nice cmake --build "$work/benchmark" -j "$jobs" --target install

step "ICU (native tools, then Windows)"
mkdir -p "$work/icu-native" "$work/icu"
(cd "$work/icu-native" && run "$icu_src/source/configure" --disable-tests --disable-samples \
  && run nice make -j "$jobs")
(cd "$work/icu" && run "$icu_src/source/configure" --host=$host --build=x86_64-pc-linux-gnu \
  --prefix="$prefix" --with-cross-build="$work/icu-native" "${icu_flags[@]}" "${cross_cc[@]}" \
  && run nice make -j "$jobs" && run make install)
# ICU names its static MinGW libraries sicuuc, sicudt, ... but its pkg-config files the shared ones.
sed -i 's/-licu\(uc\|dt\|in\|i18n\)\b/-lsicu\1/g' "$prefix"/lib/pkgconfig/icu-*.pc

step "wxWidgets"
mkdir -p "$work/wx"
(cd "$work/wx" && run "$wx_src/configure" --host=$host --build=x86_64-pc-linux-gnu \
  --prefix="$prefix" "${wx_flags[@]}" "${cross_cc[@]}" && run nice make -j "$jobs" && run make install)

step "header-only libraries"
for d in nlohmann spdlog fmt; do cp -r "/usr/include/$d" "$prefix/include/"; done
# CMake package files of their own: the host's name its compiled libraries.
mkdir -p "$prefix/lib/cmake/nlohmann_json" "$prefix/lib/cmake/spdlog"
cat > "$prefix/lib/cmake/nlohmann_json/nlohmann_jsonConfig.cmake" <<'CFG'
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/../../../include")
endif()
CFG
cat > "$prefix/lib/cmake/spdlog/spdlogConfig.cmake" <<'CFG'
if(NOT TARGET spdlog::spdlog)
  add_library(spdlog::spdlog INTERFACE IMPORTED)
  set_target_properties(spdlog::spdlog PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/../../../include"
    INTERFACE_COMPILE_DEFINITIONS "FMT_HEADER_ONLY")
endif()
CFG
printf 'set(PACKAGE_VERSION "%s")\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n' \
  "$(dpkg-query -W -f='${Version}' nlohmann-json3-dev | cut -d- -f1)" \
  > "$prefix/lib/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake"

rm -rf "$work"
touch "$prefix/.complete"
step "done: $prefix"
echo "$prefix"

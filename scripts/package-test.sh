#!/usr/bin/env bash
# The packages as a user gets them: make package's Debian packages (from
# build/linux) unpacked into a scratch root with dpkg -x, and its Windows zip
# (from build/win32) unpacked into another. Against each: every tool answers
# --version and has its man page (Linux) naming every option of its --help;
# examples/minimal-host builds with find_package(ramp8 1.0) and with
# pkg-config and draws the same frame in both builds (Windows: under Wine,
# needing only system DLLs); examples/c-host builds from the C records and
# draws; a session traced through the installed shim replays through the
# installed ramp8-replay, which finds the installed driver by itself; the
# variable RAMP8_DRIVER and a driver that does not load.
# Usage: scripts/package-test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
quiet() { "$@" >"$work/log" 2>&1 || { cat "$work/log"; return 1; }; }
configure() { cmake -Wno-dev --log-level=WARNING "$@" >/dev/null; }

(cd build/linux && rm -rf packages && quiet cpack -G DEB)
(cd build/win32 && rm -rf packages && quiet cpack -G ZIP)

# --- Linux: ramp8 and ramp8-dev ----------------------------------------------
for deb in build/linux/packages/*.deb; do dpkg -x "$deb" "$work/root"; done
usr=$work/root/usr
for tool in "$usr"/bin/*; do
  name=$(basename "$tool")
  [ "$("$tool" --version)" = "$name $(grep -oP 'project\(ramp8 VERSION \K[0-9.]+' CMakeLists.txt)" ]
  page=$usr/share/man/man1/$name.1
  [ -f "$page" ] || { echo "no man page for $name"; exit 1; }
  for option in $("$tool" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
    sed 's/\\-/-/g' "$page" | grep -qF -- "$option" || { echo "$name.1 does not name $option"; exit 1; }
  done
done
echo "package test: the tools of ramp8_*.deb answer --version, with a man page naming every option"

configure -S examples/minimal-host -B "$work/cmake" -DCMAKE_PREFIX_PATH="$usr"
quiet cmake --build "$work/cmake"
quiet "$work/cmake/minimal-host" "$work/cmake.png"
export PKG_CONFIG_PATH=$usr/lib/pkgconfig
g++ examples/minimal-host/main.cpp -o "$work/minimal-host" $(pkg-config --cflags --libs ramp8)
quiet "$work/minimal-host" "$work/pkg.png" "$(pkg-config --variable=driver ramp8)"
cmp "$work/cmake.png" "$work/pkg.png"
echo "package test: minimal-host from ramp8-dev with find_package(ramp8 1.0) and with pkg-config"
# Hosts choose their language version: every installed header builds alone
# as C++17 with the .pc's flags.
for header in "$usr"/include/ramp8/host/*.h "$usr"/include/ramp8/entry/*.h; do
  echo "#include \"$header\"" | g++ -std=c++17 -fsyntax-only -x c++ - $(pkg-config --cflags ramp8) ||
    { echo "$header does not build as C++17"; exit 1; }
done
echo "package test: every installed header builds alone as C++17"

RAMP8_TRACE_FILE=$work/minimal.r8t quiet "$work/minimal-host" "$work/traced.png" "$usr/lib/libramp8_trace.so"
cmp "$work/cmake.png" "$work/traced.png"
quiet "$usr/bin/ramp8-replay" "$work/minimal.r8t"
quiet "$usr/bin/ramp8-demo" --frames 1 --png "$work/demo.png"
echo "package test: traced through the installed shim, replayed by the installed ramp8-replay"

# RAMP8_DRIVER names the driver; one that does not load is said with the
# loader's reason. An example asked for --help writes no file of that name.
said=$(cd "$work" && RAMP8_DRIVER=$work/none/libramp8.so "$usr/bin/ramp8-demo" --frames 1 --png x.png 2>&1) && exit 1
grep -qF "ramp8-demo: LoadDriver: cannot load $work/none/libramp8.so: " <<<"$said" || { echo "$said"; exit 1; }
(cd "$work" && quiet ./minimal-host --help) && [ ! -e "$work/--help" ]

configure -S examples/c-host -B "$work/c-cmake" -DCMAKE_PREFIX_PATH="$usr"
quiet cmake --build "$work/c-cmake"
quiet "$work/c-cmake/c-host"
gcc -std=c99 -pedantic-errors -Wall -Wextra examples/c-host/main.c -o "$work/c-host" $(pkg-config --cflags --libs ramp8-records)
quiet "$work/c-host" "$(pkg-config --variable=driver ramp8-records)"
echo "package test: c-host, C99, from ramp8-dev with find_package and with pkg-config"

# A version the package does not have is refused.
mkdir -p "$work/newer"
printf 'cmake_minimum_required(VERSION 3.20)\nproject(newer NONE)\nfind_package(ramp8 2.0 REQUIRED)\n' \
  >"$work/newer/CMakeLists.txt"
if configure -S "$work/newer" -B "$work/newer/build" -DCMAKE_PREFIX_PATH="$usr" >"$work/log" 2>&1; then
  echo "find_package(ramp8 2.0) found version 1"; exit 1
fi
grep -q 'version: 1.0.0' "$work/log"

# --- Windows: the zip --------------------------------------------------------
cmake -E chdir "$work" cmake -E tar xf "$root"/build/win32/packages/*.zip
win=$(echo "$work"/ramp8-*-win32)
source scripts/wine-env.sh
configure -S examples/minimal-host -B "$work/wcmake" -DCMAKE_TOOLCHAIN_FILE="$win/lib/cmake/ramp8/mingw-i686.cmake" \
  -DCMAKE_PREFIX_PATH="$win"
quiet cmake --build "$work/wcmake"
(cd "$work/wcmake" && quiet wine ./minimal-host.exe ../wcmake.png </dev/null)
cmp "$work/cmake.png" "$work/wcmake.png"
imports=$(i686-w64-mingw32-objdump -p "$work/wcmake/minimal-host.exe" | awk '/DLL Name/{print tolower($3)}' | sort | tr '\n' ' ')
[ "$imports" = "gdi32.dll kernel32.dll msvcrt.dll " ] || { echo "minimal-host.exe imports $imports"; exit 1; }
export PKG_CONFIG_PATH=$win/lib/pkgconfig
i686-w64-mingw32-g++-posix examples/minimal-host/main.cpp -o "$work/wpkg.exe" $(pkg-config --cflags --libs ramp8)
(cd "$work" && quiet wine ./wpkg.exe wpkg.png "$(pkg-config --variable=driver ramp8)" </dev/null)
cmp "$work/cmake.png" "$work/wpkg.png"
i686-w64-mingw32-gcc -std=c99 -pedantic-errors -Wall -Wextra examples/c-host/main.c -o "$work/c-host.exe" \
  $(pkg-config --cflags --libs ramp8-records)
(cd "$work" && quiet wine ./c-host.exe "$(pkg-config --variable=driver ramp8-records)" </dev/null)
(cd "$win/bin" && quiet wine ./ramp8-demo.exe --frames 1 --png "$work/wdemo.png" </dev/null)
cmp "$work/demo.png" "$work/wdemo.png"
echo "package test: from the Windows zip, minimal-host (CMake, pkg-config) and c-host under Wine: the Linux frames"

#!/usr/bin/env bash
# Installs the Linux build into a fresh prefix and builds examples/minimal-host
# against it twice, with find_package(ramp8) and with pkg-config, then runs
# both: each must write its PNG. Usage: scripts/example-test.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/linux}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null

cmake -S examples/minimal-host -B "$work/cmake" -DCMAKE_PREFIX_PATH="$work/prefix" -Wno-dev --log-level=WARNING
cmake --build "$work/cmake" >/dev/null
"$work/cmake/minimal-host" "$work/cmake.png"

mkdir -p "$work/pkg"
PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" g++ examples/minimal-host/main.cpp -o "$work/pkg/minimal-host" \
  $(PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" pkg-config --cflags --libs ramp8)
"$work/pkg/minimal-host" "$work/pkg.png" "$(PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" pkg-config --variable=driver ramp8)"

# Both ways draw the same frame.
cmp "$work/cmake.png" "$work/pkg.png"
test -s "$work/cmake.png"

# Recorded through the installed tracing shim, the same frame again, and the
# installed replay finds every answer and frame as recorded.
RAMP8_TRACE_FILE="$work/minimal.r8t" "$work/pkg/minimal-host" "$work/traced.png" "$work/prefix/lib/libramp8_trace.so"
cmp "$work/cmake.png" "$work/traced.png"
"$work/prefix/bin/ramp8-replay" --driver "$work/prefix/lib/libramp8.so" "$work/minimal.r8t" >/dev/null

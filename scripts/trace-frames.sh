#!/usr/bin/env bash
# Tracing the demo and replaying the trace gives the demo's own frames, to the
# byte: ramp8-demo --tour --frames 1 runs through the tracing shim writing
# every frame, ramp8-replay writes the frames of the trace it recorded, and
# each pair of PNGs must be the same file. The tour recorded a second time
# (at other addresses, where the system moves them) dumps the same. Usage:
# scripts/trace-frames.sh [build folder: build/linux (default) or build/win32, under Wine]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/linux}
work=$(mktemp -d "$PWD/build/trace-frames.XXXXXX")
trap 'rm -rf "$work"' EXIT
if [ "$build" = build/win32 ]; then
  source scripts/wine-env.sh
  (cd "$build" && RAMP8_TRACE_FILE="$work/demo.r8t" wine ./ramp8-demo.exe --driver ramp8_trace.dll --tour --frames 1 \
    --out "$work/demo" </dev/null >/dev/null &&
    wine ./ramp8-replay.exe "$work/demo.r8t" --png "$work/replay" </dev/null >/dev/null &&
    RAMP8_TRACE_FILE="$work/again.r8t" wine ./ramp8-demo.exe --driver ramp8_trace.dll --tour --frames 1 \
      --out "$work/again" </dev/null >/dev/null &&
    wine ./ramp8-replay.exe --dump "$work/demo.r8t" </dev/null >"$work/demo.txt" &&
    wine ./ramp8-replay.exe --dump "$work/again.r8t" </dev/null >"$work/again.txt")
else
  RAMP8_TRACE_FILE="$work/demo.r8t" "$build/ramp8-demo" --driver "$build/libramp8_trace.so" --tour --frames 1 \
    --out "$work/demo" >/dev/null
  "$build/ramp8-replay" "$work/demo.r8t" --png "$work/replay" >/dev/null
  RAMP8_TRACE_FILE="$work/again.r8t" "$build/ramp8-demo" --driver "$build/libramp8_trace.so" --tour --frames 1 \
    --out "$work/again" >/dev/null
  "$build/ramp8-replay" --dump "$work/demo.r8t" >"$work/demo.txt"
  "$build/ramp8-replay" --dump "$work/again.r8t" >"$work/again.txt"
fi
cmp "$work/demo.txt" "$work/again.txt"
frames=0
for demo in "$work"/demo/frame*.png; do
  cmp "$demo" "$work/replay/$(basename "$demo")"
  frames=$((frames + 1))
done
[ "$frames" = 6 ]
echo "trace-frames: the $frames frames of the demo and of its replay are the same bytes, and two recordings dump" \
  "the same $(wc -l <"$work/demo.txt") lines ($build)"

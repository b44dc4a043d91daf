#!/usr/bin/env bash
# Tracing the demo and replaying the trace gives the demo's own frames, to the
# byte: ramp8-demo --tour --frames 1 runs through the tracing shim writing
# every frame, ramp8-replay writes the frames of the trace it recorded, and
# each pair of PNGs must be the same file. Usage:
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
    wine ./ramp8-replay.exe "$work/demo.r8t" --png "$work/replay" </dev/null >/dev/null)
else
  RAMP8_TRACE_FILE="$work/demo.r8t" "$build/ramp8-demo" --driver "$build/libramp8_trace.so" --tour --frames 1 \
    --out "$work/demo" >/dev/null
  "$build/ramp8-replay" "$work/demo.r8t" --png "$work/replay" >/dev/null
fi
frames=0
for demo in "$work"/demo/frame*.png; do
  cmp "$demo" "$work/replay/$(basename "$demo")"
  frames=$((frames + 1))
done
[ "$frames" = 6 ]
echo "trace-frames: the $frames frames of the demo and of its replay are the same bytes ($build)"

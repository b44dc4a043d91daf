#!/usr/bin/env bash
# The tracing shim's recording overhead on the demo: runs ramp8-demo (its
# default scene, 640 x 480, 300 frames) alternately through the driver and
# through the shim, five times each, and prints the frames per second of
# each pair, their ratio and the median ratio. The demo times drawing and
# showing only, so the ratio is that of frame times. A Windows build folder
# (one holding ramp8-demo.exe) runs under Wine. Usage:
# scripts/trace-overhead.sh [build folder, default build/linux] [frames] [pairs]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/linux}
frames=${2:-300}
pairs=${3:-5}
trace=$(mktemp --suffix=.r8t)
trap 'rm -f "$trace" "$trace.png"' EXIT
demo=("$build/ramp8-demo") shim=$build/libramp8_trace.so
if [ -e "$build/ramp8-demo.exe" ]; then
  source scripts/wine-env.sh
  demo=(wine "$build/ramp8-demo.exe") shim=$build/ramp8_trace.dll
fi
fps() { "$@" </dev/null --frames "$frames" --png "$trace.png" | sed -n 's/.* \([0-9.]*\) frames per second.*/\1/p'; }
ratios=()
for ((i = 0; i < pairs; i++)); do
  plain=$(fps "${demo[@]}")
  traced=$(RAMP8_TRACE_FILE=$trace fps "${demo[@]}" --driver "$shim")
  ratio=$(python3 -c "print(f'{$plain / $traced:.2f}')")
  ratios+=("$ratio")
  echo "untraced $plain fps, traced $traced fps: $ratio x"
done
median=$(printf '%s\n' "${ratios[@]}" | sort -n | sed -n "$(((pairs + 1) / 2))p")
echo "median overhead: $median x the untraced frame time; trace of $frames frames: $(wc -c <"$trace") bytes"

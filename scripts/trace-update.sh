#!/usr/bin/env bash
# Records the demo's tour (every output method, the depth buffer on and off,
# the sampler of every material family) through the tracing shim into
# tests/traces/demo.r8t, then replays it to check it. Run after a deliberate
# change of what the demo draws or of what the driver answers; the tests
# replay the trace in both builds and want its frames and answers.
set -euo pipefail
cd "$(dirname "$0")/.."
trace=tests/traces/demo.r8t
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
RAMP8_TRACE_FILE=$trace build/linux/ramp8-demo --driver build/linux/libramp8_trace.so \
  --tour --frames 4 --out "$frames" >/dev/null
build/linux/ramp8-replay "$trace"
echo "trace-update: $trace, $(wc -c <"$trace") bytes"

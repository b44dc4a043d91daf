#!/usr/bin/env bash
# Records the demo's tour (every output method, the depth buffer on and off,
# the sampler of every material family) through the tracing shim into
# tests/traces/demo.r8t, then replays it to check it. Run after a deliberate
# change of what the demo draws or of what the driver answers; the tests
# replay the trace in both builds and want its frames and answers.
#
# A trace holds the recording host's addresses. The tour is recorded without
# address randomisation, with relative paths and an environment of nothing
# but the trace's name, so that one build records the same bytes every time;
# where the system refuses that (setarch -R), it says so and records anyway.
set -euo pipefail
cd "$(dirname "$0")/.."
trace=tests/traces/demo.r8t
frames=build/trace-update-frames
rm -rf "$frames"
trap 'rm -rf "$frames"' EXIT
demo=(build/linux/ramp8-demo --driver build/linux/libramp8_trace.so --tour --frames 4 --out "$frames")
if env -i setarch -R true 2>/dev/null; then
  env -i RAMP8_TRACE_FILE=$trace setarch -R "${demo[@]}" >/dev/null
else
  echo "trace-update: setarch -R is refused here, so the trace holds this run's own addresses"
  env -i RAMP8_TRACE_FILE=$trace "${demo[@]}" >/dev/null
fi
build/linux/ramp8-replay "$trace"
echo "trace-update: $trace, $(wc -c <"$trace") bytes"

#!/usr/bin/env bash
# ramp8-view in a real SDL2 window on an X screen (Xvfb): after a few frames
# the window's pixels, read back from the X server, must be the PNG that
# ramp8-demo writes for the same frame and settings. Settings reached by the
# viewer's keys (families, perspective, depth, gamma, output, palette, in
# either case) too; and the messages for no display and a window too large.
# Usage: scripts/view-test.sh [build folder, default build/linux]
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/linux}
if [ ! -x "$build/ramp8-view" ] || ! command -v Xvfb >/dev/null; then
  echo "view test: needs $build/ramp8-view and Xvfb (make view installs SDL2, make deps-test Xvfb)"
  exit 1
fi
work=$(mktemp -d)
xvfb_pid=
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
for n in $(seq 150 200); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=$n; break; }
done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=:$display

# name, viewer keys, the demo's options for the same settings
cases=(
  "default||"
  "jittered-dib-gamma|4og|--family jittered --output dib --gamma 2.2"
  "flat-affine-nodepth-initial-wing|2PDcoO|--family flat --perspective off --depth off --palette initial --output wing"
  "unlit|1|--family unlit"
  "smooth-screendoor|35|--family screendoor"
)
failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r name keys demo <<<"$c"
  keyArgs=()
  [ -n "$keys" ] && keyArgs=(--keys "$keys")
  # shellcheck disable=SC2086
  if "$build/ramp8-view" --frames 3 --png "$work/$name-view.png" "${keyArgs[@]}" >"$work/$name.log" 2>&1 &&
     "$build/ramp8-demo" --frames 3 --out "$work/$name" $demo >>"$work/$name.log" 2>&1 &&
     cmp -s "$work/$name-view.png" "$work/$name/frame0002.png"; then
    echo "PASS view $name"
  else
    echo "FAIL view $name"
    cat "$work/$name.log"
    failed=1
  fi
done

# Without a display, and with a window larger than the screen: a message
# that says so, and exit 1.
refusals=(
  "no display|env -u DISPLAY $build/ramp8-view --frames 1|no X display: DISPLAY is not set"
  "too large|$build/ramp8-view --size 2000x1500 --frames 1|a 2000x1500 window does not fit the 1024x768 screen"
)
for r in "${refusals[@]}"; do
  IFS='|' read -r name command says <<<"$r"
  said=$($command 2>&1)
  status=$?
  if [ "$status" = 1 ] && grep -qF "$says" <<<"$said"; then
    echo "PASS view refuses: $name"
  else
    echo "FAIL view refuses: $name (exit $status)"
    echo "$said"
    failed=1
  fi
done
exit $failed

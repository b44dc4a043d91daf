#!/usr/bin/env bash
# The real-DLL tests, the host window test and the demo in a real window,
# under Wine on X screens of 24, 16 and 8 bits (Xvfb): a true-colour display,
# a 16-bit one and a palette display (BITSPIXEL 8, RC_PALETTE), so open,
# realization and output run their display-dependent branches on real GDI.
# The demo's frames are read back from the screen and compared with the
# frame, plainly and stretched, with each output method.
# Usage: scripts/wine-screens.sh [build folder, default build/win32]
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/win32}
source scripts/wine-env.sh
if ! command -v Xvfb >/dev/null; then
  echo "wine screens: Xvfb is missing (make deps installs it)"
  exit 1
fi
# Wine shares the X server's colormap on a palette display unless told to
# take its own; shared, most of the driver's entries never reach the screen.
if [ ! -f "$WINEPREFIX/.ramp8-private-colormap" ]; then
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v PrivateColorMap /d Y /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.ramp8-private-colormap"
fi

xvfb_pid=
stop_xvfb() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null; xvfb_pid=; }
trap stop_xvfb EXIT

# A free display number for this run.
free_display() {
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { echo "$n"; return; }
  done
  return 1
}

failed=0
run() {  # name, then the command
  local name=$1
  shift
  echo "== wine screen $bits: $name"
  if (cd "$build" && "$@" </dev/null); then echo "PASS wine screen $bits: $name"; else echo "FAIL wine screen $bits: $name"; failed=1; fi
}

colormap_hint() {
  local said
  said=$(wine ./ramp8-demo.exe --window --check --frames 1 --size 160x120 --png ../../out/screen8-shared.png 2>&1)
  local status=$?
  [ "$status" = 1 ] && grep -qF "wine reg add 'HKCU\Software\Wine\X11 Driver' /v PrivateColorMap /d Y /f" <<<"$said" ||
    { echo "$said"; return 1; }
}

for bits in 24 16 8; do
  display=$(free_display) || { echo "wine screens: no free display number"; exit 1; }
  Xvfb ":$display" -screen 0 "1024x768x$bits" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  export DISPLAY=:$display
  if [ "$bits" = 8 ]; then
    # Without a colormap of its own Wine cannot realize the palette; the
    # demo's check fails and says the exact setting.
    wine reg delete 'HKCU\Software\Wine\X11 Driver' /v PrivateColorMap /f >/dev/null 2>&1
    wineserver -w
    run "demo names the colormap setting" colormap_hint
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v PrivateColorMap /d Y /f >/dev/null 2>&1
    wineserver -w
  fi
  run "real DLL" env RAMP8_EXPECT_SCREEN_BITS="$bits" wine ./ramp8_tests_windows.exe --gtest_brief=1 \
    --gtest_filter='WineVariant.*:*RealDll.*:FrontOpen.DevicesChooseTheirMethods:PlatformKind.*'
  run "host window" wine ./ramp8_tests_host.exe --gtest_brief=1 --gtest_filter='HostWindow.*'
  for output in section dib wing; do
    run "demo window, $output" wine ./ramp8-demo.exe --window --check --frames 2 --size 320x240 --output "$output" \
      --png "../../out/screen$bits-$output.png"
    run "demo window stretched, $output" wine ./ramp8-demo.exe --window --check --frames 2 --size 320x240 \
      --window-size 640x480 --output "$output" --png "../../out/screen$bits-$output-stretched.png"
  done
  wineserver -k
  stop_xvfb
done
exit $failed

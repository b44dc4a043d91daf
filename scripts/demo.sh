#!/usr/bin/env bash
# Renders the demo scene and says where the picture is. Without arguments it
# runs the Linux build (build/linux/ramp8-demo) and writes out/demo.png; with
# --wine it runs the Windows build (build/win32/ramp8-demo.exe, which loads
# ramp8.dll) under Wine and writes out/demo-wine.png. Further arguments go to
# the demo (docs/tools.md lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p out

if [ "${1:-}" = --wine ]; then
  shift
  source scripts/wine-env.sh
  png=out/demo-wine.png
  wine build/win32/ramp8-demo.exe --png "$png" "$@" </dev/null
else
  png=out/demo.png
  build/linux/ramp8-demo --png "$png" "$@"
fi
echo "demo frame: $PWD/$png"

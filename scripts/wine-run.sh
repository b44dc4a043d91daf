#!/usr/bin/env bash
# Runs a Windows program under the project's quiet Wine, from the current
# folder: ctest's emulator for the Windows build.
here=$PWD
cd "$(dirname "$0")/.." || exit 1
source scripts/wine-env.sh
cd "$here" || exit 1
exec wine "$@" </dev/null

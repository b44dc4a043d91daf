#!/usr/bin/env bash
# The Windows front-end tests of the Wine build again, on the real DLL, under
# Wine's other version settings (GetVersion of Windows 95 and of Win32s on
# Windows 3.1) and without wing32, so that open takes its other branches.
# Each version runs in its own copy of the prefix; the shared one is not
# touched. Usage: scripts/wine-variants.sh [build folder, default build/win32]
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/win32}
source scripts/wine-env.sh
base=$WINEPREFIX
overrides=$WINEDLLOVERRIDES
exe=ramp8_tests_windows.exe
if [ ! -f "$build/$exe" ]; then
  echo "wine variants: no $build/$exe"
  exit 1
fi

# name, registry Version (empty: the prefix's default), WinG disabled, GetVersion word
variants=(
  "win95 win95 0 C0000004"
  "win31 win31 0 80000A03"
  "win31-nowing win31 1 80000A03"
  "default-nowing - 1 -"
)

prefix_for() {  # version -> a prefix whose HKCU\Software\Wine\Version is that
  local version=$1
  if [ "$version" = - ]; then
    echo "$base"
    return
  fi
  local prefix=$build/wineprefix-$version
  if [ ! -f "$prefix/.ramp8-version-$version" ]; then
    rm -rf "$prefix"
    WINEPREFIX=$base wineserver -w
    cp -a "$base" "$prefix"
    WINEPREFIX=$PWD/$prefix wine reg add 'HKCU\Software\Wine' /v Version /d "$version" /f >/dev/null 2>&1
    WINEPREFIX=$PWD/$prefix wineserver -w
    touch "$prefix/.ramp8-version-$version"
  fi
  echo "$PWD/$prefix"
}

failed=0
for v in "${variants[@]}"; do
  read -r name version nowing word <<<"$v"
  prefix=$(prefix_for "$version")
  dll=$overrides
  [ "$nowing" = 1 ] && dll="$overrides;wing32=d"
  expect=()
  [ "$word" != - ] && expect+=("RAMP8_EXPECT_VERSION=$word")
  expect+=("RAMP8_EXPECT_WING=$((1 - nowing))")
  echo "== wine variant $name"
  (cd "$build" && env WINEPREFIX="$prefix" WINEDLLOVERRIDES="$dll" "${expect[@]}" \
    wine "./$exe" --gtest_brief=1 --gtest_filter='WineVariant.*:*RealDll.*:FrontOpen.DevicesChooseTheirMethods:PlatformKind.*' </dev/null)
  rc=$?
  WINEPREFIX="$prefix" wineserver -w
  if [ $rc = 0 ]; then echo "PASS wine variant $name"; else echo "FAIL wine variant $name"; failed=1; fi
done
exit $failed

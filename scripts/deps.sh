#!/usr/bin/env bash
# Installs what both builds need; quick when everything is there. Extra
# groups as arguments: "view" adds SDL2 for ramp8-view, "test" adds it, the X
# server the window tests run on (Xvfb) and Chromium for the inspector page's
# test, "coverage" gcovr.
set -euo pipefail

packages=(
  cmake make g++ g++-multilib
  g++-mingw-w64-i686
  googletest libgtest-dev:i386 libbenchmark-dev:i386
  libstb-dev libstb-dev:i386
  wine wine32:i386
  python3 pkg-config
  valgrind libc6-dbg:i386
)
# Installed without what they only recommend: Chromium's would add a hundred
# packages (printing, sound, desktop services) that a headless page needs none of.
lean=()
for group in "$@"; do
  case $group in
    view) packages+=(libsdl2-dev:i386) ;;
    test) packages+=(libsdl2-dev:i386 xvfb); lean+=(chromium) ;;
    coverage) packages+=(gcovr) ;;
    *) echo "deps: unknown group $group (allowed: view, test, coverage)" >&2; exit 2 ;;
  esac
done

sudo=""
if [ "$(id -u)" != 0 ]; then sudo="sudo"; fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
  need_update=1
fi

# Installed for the architecture it is needed for: name:arch as named, a bare
# name for the machine's own architecture (or all). dpkg-query answers once
# per installed architecture, so a bare name can answer twice.
native=$(dpkg --print-architecture)
installed() {
  local want=$native
  case $1 in *:*) want=${1#*:} ;; esac
  dpkg-query -W -f='${Status}|${Architecture}\n' "$1" 2>/dev/null |
    grep -qE "^install ok installed\|($want|all)\$"
}
missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
missing_lean=()
for p in "${lean[@]}"; do
  installed "$p" || missing_lean+=("$p")
done

if [ ${#missing[@]} -eq 0 ] && [ ${#missing_lean[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]} ${missing_lean[*]}"
$sudo apt-get update -qq
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
if [ ${#missing_lean[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing_lean[@]}" >/dev/null
fi

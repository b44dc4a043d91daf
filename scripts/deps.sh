#!/usr/bin/env bash
# Installs what both builds need; quick when everything is there. Extra
# groups as arguments: "view" adds SDL2 for ramp8-view, "test" adds it and
# the X server the window tests run on (Xvfb), "coverage" gcovr.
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
for group in "$@"; do
  case $group in
    view) packages+=(libsdl2-dev:i386) ;;
    test) packages+=(libsdl2-dev:i386 xvfb) ;;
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

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null

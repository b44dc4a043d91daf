#!/usr/bin/env bash
# Installs what both builds and the tests need; quick when everything is there.
set -euo pipefail

packages=(
  cmake make g++ g++-multilib
  g++-mingw-w64-i686
  googletest libgtest-dev:i386 libbenchmark-dev:i386
  libstb-dev libstb-dev:i386
  wine wine32:i386
  xvfb
  python3
  valgrind libc6-dbg:i386
)

sudo=""
if [ "$(id -u)" != 0 ]; then sudo="sudo"; fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null

#!/usr/bin/env bash
# Runs every test binary: native, sanitized and under Wine; checks the exports.
set -uo pipefail
cd "$(dirname "$0")/.."

passed=0
failed=0
report() {  # name status
  if [ "$2" = 0 ]; then passed=$((passed + 1)); echo "PASS $1"; else failed=$((failed + 1)); echo "FAIL $1"; fi
}

check_exports() {
  local so=build/linux/libramp8.so dll=build/win32/ramp8.dll
  local linux win
  linux=$(nm -D --defined-only "$so" | awk '{print $3}' | sort | tr '\n' ' ')
  win=$(objdump -p "$dll" | awk '/\[Ordinal\/Name Pointer\] Table/{t=1;next} t&&NF==0{t=0} t{print $NF}' | sort | tr '\n' ' ')
  echo "libramp8.so exports: $linux"
  echo "ramp8.dll exports: $win"
  [ "$linux" = "_zpdevdebug " ] && [ "$win" = "_zpdevdebug " ]
}
check_exports; report exports $?

for dir in build/linux build/linux-asan; do
  for t in "$dir"/ramp8_tests_*; do
    [ -x "$t" ] || continue
    echo "== $t"
    (cd "$dir" && ASAN_OPTIONS=detect_leaks=1 "./$(basename "$t")" --gtest_brief=1)
    report "$t" $?
  done
done

# Open/draw/close cycles under valgrind: any error or byte left fails.
# RAMP8_VALGRIND_CYCLES=1000 runs the long form by hand.
echo "== valgrind build/linux/ramp8-cycles"
valgrind --error-exitcode=99 --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all \
  build/linux/ramp8-cycles "${RAMP8_VALGRIND_CYCLES:-100}"
report "valgrind ramp8-cycles" $?

[ -x scripts/view-test.sh ] && { bash scripts/view-test.sh; report "view" $?; }

source scripts/wine-env.sh
for t in build/win32/ramp8_tests_*.exe; do
  [ -f "$t" ] || continue
  echo "== wine $t"
  (cd build/win32 && wine "./$(basename "$t")" --gtest_brief=1 </dev/null)
  report "wine $t" $?
done
# The demo's frame is the same bytes from both builds, scene palette included.
mkdir -p out
build/linux/ramp8-demo --frames 1 --png out/test-demo-linux.png >/dev/null &&
  (cd build/win32 && wine ./ramp8-demo.exe --frames 1 --png ../../out/test-demo-wine.png </dev/null >/dev/null) &&
  cmp out/test-demo-linux.png out/test-demo-wine.png
report "demo frame, Linux and Wine" $?
[ -x scripts/wine-variants.sh ] && { bash scripts/wine-variants.sh; report "wine variants" $?; }
[ -x scripts/wine-screens.sh ] && { bash scripts/wine-screens.sh; report "wine screens" $?; }

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]

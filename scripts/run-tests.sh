#!/usr/bin/env bash
# Runs every test: the exports, each test program natively, sanitized and
# under Wine, valgrind over open/draw/close cycles, the viewer and window
# checks, the inspector page in a headless browser and the Wine variants,
# printing [n/N] before each step. A test
# program that a folder of tests/ should have built and that is missing fails.
# One test alone: ctest in the build folder (see docs/testing.md).
set -uo pipefail
cd "$(dirname "$0")/.."

passed=0
failed=0
failures=()

check_exports() {  # library stem: ramp8, or ramp8_trace (the tracing shim)
  local so=build/linux/lib$1.so dll=build/win32/$1.dll
  local linux win
  linux=$(nm -D --defined-only "$so" | awk '{print $3}' | sort | tr '\n' ' ')
  win=$(objdump -p "$dll" | awk '/\[Ordinal\/Name Pointer\] Table/{t=1;next} t&&NF==0{t=0} t{print $NF}' | sort | tr '\n' ' ')
  echo "lib$1.so exports: $linux"
  echo "$1.dll exports: $win"
  [ "$linux" = "_zpdevdebug " ] && [ "$win" = "_zpdevdebug " ]
}

# The recorded demo replays with every answer and frame as recorded.
replay_demo() {  # build folder
  if [ "$1" = build/win32 ]; then
    (cd build/win32 && wine ./ramp8-replay.exe ../../tests/traces/demo.r8t </dev/null)
  else
    "$1/ramp8-replay" tests/traces/demo.r8t
  fi
}

# A folder's test program; missing is a failure. Leaks inside the system's
# libraries are theirs (scripts/lsan-system.supp).
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-system.supp"
native() {  # build folder, program
  if [ ! -x "$1/$2" ]; then
    echo "missing: $1/$2"
    return 1
  fi
  (cd "$1" && ASAN_OPTIONS=detect_leaks=1 "./$2" --gtest_brief=1)
}

windows() {  # program
  if [ ! -f "build/win32/$1" ]; then
    echo "missing: build/win32/$1"
    return 1
  fi
  (cd build/win32 && wine "./$1" --gtest_brief=1 </dev/null)
}

# Open/draw/close cycles under valgrind: any error or byte left fails.
# RAMP8_VALGRIND_CYCLES=1000 runs the long form by hand.
cycles() {
  valgrind --error-exitcode=99 --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all \
    build/linux/ramp8-cycles "${RAMP8_VALGRIND_CYCLES:-100}"
}

# What the cycles do not reach, under valgrind: a failed open and the
# driver unloaded after it (no block may be left), and converted images
# with padded rows (no byte the host gets may be undefined).
valgrind_tests() {
  local check=(valgrind -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect)
  (cd build/linux && "${check[@]}" ./ramp8_tests_entry --gtest_brief=1 --gtest_filter='Load.AFailedOpen*' &&
    "${check[@]}" ./ramp8_tests_colour --gtest_brief=1 --gtest_filter='ConvertImageTest.*')
}

# The demo's frame is the same bytes from both builds, scene palette included.
demo_frames() {
  mkdir -p out
  build/linux/ramp8-demo --frames 1 --png out/test-demo-linux.png >/dev/null &&
    (cd build/win32 && wine ./ramp8-demo.exe --frames 1 --png ../../out/test-demo-wine.png </dev/null >/dev/null) &&
    cmp out/test-demo-linux.png out/test-demo-wine.png
}

# Every folder of tests/ with sources builds ramp8_tests_<folder>.
groups=()
for d in tests/*/; do
  compgen -G "$d*.cpp" >/dev/null && groups+=("$(basename "$d")")
done

steps=("exports|check_exports ramp8" "trace shim exports|check_exports ramp8_trace")
for dir in build/linux build/linux-asan; do
  for g in "${groups[@]}"; do steps+=("$dir $g|native $dir ramp8_tests_$g"); done
  steps+=("$dir demo trace replayed|replay_demo $dir")
done
steps+=("demo traced and replayed to the same frames, Linux|bash scripts/trace-frames.sh build/linux"
        "the inspector page in a headless browser, Linux|python3 scripts/inspector-test.py build/linux")
steps+=("valgrind ramp8-cycles|cycles" "valgrind: a failed open unloaded, padded conversions|valgrind_tests"
        "viewer under Xvfb|bash scripts/view-test.sh" "viewer under Xvfb, sanitized|bash scripts/view-test.sh build/linux-asan"
        "every command the docs quote|python3 scripts/docs-test.py")
for g in "${groups[@]}"; do steps+=("wine $g|windows ramp8_tests_$g.exe"); done
steps+=("wine demo trace replayed through ramp8.dll|replay_demo build/win32"
        "demo traced and replayed to the same frames, Wine|bash scripts/trace-frames.sh build/win32"
        "the inspector page in a headless browser, Wine|python3 scripts/inspector-test.py build/win32")
steps+=("demo frame, Linux and Wine|demo_frames"
        "packages unpacked: the examples built against them, Linux, C and Windows|bash scripts/package-test.sh"
        "wine variants|bash scripts/wine-variants.sh"
        "wine screens|bash scripts/wine-screens.sh")

source scripts/wine-env.sh
total=${#steps[@]}
n=0
for step in "${steps[@]}"; do
  n=$((n + 1))
  name=${step%%|*}
  echo "[$n/$total] $name"
  if eval "${step#*|}"; then
    passed=$((passed + 1))
    echo "PASS $name"
  else
    failed=$((failed + 1))
    failures+=("$name")
    echo "FAIL $name"
  fi
done

echo "$passed passed, $failed failed"
for f in "${failures[@]}"; do echo "  failed: $f"; done
[ "$failed" = 0 ]

#!/usr/bin/env bash
# Line and branch coverage of the driver (src/) by the native tests: runs
# every test program of build/linux-coverage (built with --coverage by make
# coverage), prints a table per subsystem and writes the HTML report
# build/coverage/index.html (every source line and branch, with its counts).
# Exits 1 when a test program fails.
set -uo pipefail
cd "$(dirname "$0")/.."
build=build/linux-coverage
out=build/coverage
find "$build" -name '*.gcda' -delete
failed=0
for d in tests/*/; do
  compgen -G "$d*.cpp" >/dev/null || continue
  program=ramp8_tests_$(basename "$d")
  if ! (cd "$build" && "./$program" --gtest_brief=1 >/dev/null 2>&1); then
    echo "coverage: $program failed"
    failed=1
  fi
done
rm -rf "$out"
mkdir -p "$out"
# Branches the compiler made for exceptions (only the tests throw) and for
# code it proved unreachable are not the driver's.
# The coverage build is the only place searched: build/win32's Wine prefix
# links its z: drive to /, which gcovr would otherwise walk.
gcovr --root . --object-directory "$build" --filter 'src/' --gcov-executable gcov-12 \
  --exclude-throw-branches --exclude-unreachable-branches --exclude-directories "$build/CMakeFiles/[0-9.]+" \
  --json-summary "$out/summary.json" --json "$out/coverage.json" --html-details "$out/index.html" "$build" >/dev/null &&
  python3 scripts/coverage.py "$out/summary.json" || failed=1
echo "coverage: $out/index.html"
exit $failed

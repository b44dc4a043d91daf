# ramp8: the two commands are `make demo` and `make test`.
JOBS ?= $(shell nproc)
CMAKE_CONFIG = cmake -S . -Wno-dev --log-level=WARNING
# No "Entering directory" lines from the builds' own makes.
MAKEFLAGS += --no-print-directory

.PHONY: deps deps-test deps-view deps-coverage linux asan win32 build test coverage demo demo-wine view bench \
	trace-update clean

deps:
	@bash scripts/deps.sh

# make test also runs the window tests: SDL2 for the viewer and Xvfb.
deps-test:
	@bash scripts/deps.sh test

deps-view:
	@bash scripts/deps.sh view

deps-coverage:
	@bash scripts/deps.sh coverage

linux: deps
	@$(CMAKE_CONFIG) -B build/linux
	@cmake --build build/linux -j$(JOBS)

asan: deps
	@$(CMAKE_CONFIG) -B build/linux-asan -DRAMP8_SANITIZE=ON -DRAMP8_CHECKED=ON
	@cmake --build build/linux-asan -j$(JOBS)

win32: deps
	@$(CMAKE_CONFIG) -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
	@cmake --build build/win32 -j$(JOBS)

build: linux asan win32

test: deps-test build
	@bash scripts/run-tests.sh

# Line and branch coverage of src/ per subsystem by the native tests, from a
# Linux build of its own (unoptimised, so that lines and branches are the
# source's); every line and branch in build/coverage/index.html.
COVERAGE_FLAGS = -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-m32 --coverage" \
	-DCMAKE_EXE_LINKER_FLAGS="-m32 --coverage" -DCMAKE_SHARED_LINKER_FLAGS="-m32 --coverage"
COVERAGE_TARGETS = ramp8 ramp8-demo ramp8-tables ramp8-replay \
	$(patsubst tests/%/,ramp8_tests_%,$(sort $(dir $(wildcard tests/*/*.cpp))))
coverage: deps deps-coverage
	@$(CMAKE_CONFIG) -B build/linux-coverage $(COVERAGE_FLAGS)
	@cmake --build build/linux-coverage -j$(JOBS) --target $(COVERAGE_TARGETS)
	@bash scripts/coverage.sh

# Only what the demo needs: the driver and the demo program.
demo: deps
	@$(CMAKE_CONFIG) -B build/linux
	@cmake --build build/linux -j$(JOBS) --target ramp8 ramp8-demo
	@bash scripts/demo.sh

demo-wine: deps
	@$(CMAKE_CONFIG) -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
	@cmake --build build/win32 -j$(JOBS) --target ramp8 ramp8-demo
	@bash scripts/demo.sh --wine

# The interactive viewer (Linux): installs SDL2 on demand, builds, runs.
view: deps-view linux
	@build/linux/ramp8-view

# Records tests/traces/demo.r8t again, after a deliberate change of what the
# demo draws or of what the driver answers.
trace-update: linux
	@bash scripts/trace-update.sh

# The benchmarks in a release build, as one table; ARGS go to scripts/bench.py
# (--filter REGEX, --repetitions N, --json FILE, --compare FILE).
bench: deps
	@$(CMAKE_CONFIG) -B build/linux-release -DCMAKE_BUILD_TYPE=Release
	@cmake --build build/linux-release -j$(JOBS) --target ramp8_bench_colour ramp8_bench_device ramp8_bench_raster
	@python3 scripts/bench.py build/linux-release $(ARGS)

clean:
	rm -rf build out

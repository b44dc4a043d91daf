# ramp8: the two commands are `make demo` and `make test`; `make help` lists the rest.
JOBS ?= $(shell nproc)
CMAKE_CONFIG = cmake -S . -Wno-dev --log-level=WARNING
# Where make install puts the Linux build (make install-win32 the Windows one).
PREFIX ?= /usr/local
# No "Entering directory" lines from the builds' own makes.
MAKEFLAGS += --no-print-directory

.PHONY: help deps deps-test deps-view linux asan win32 build test demo demo-wine view bench trace-update \
        install install-win32 package clean

help:
	@echo "make demo           build the Linux driver and the demo; render the demo scene to out/demo.png"
	@echo "make test           build all three folders and run every test natively, sanitized and under Wine"
	@echo "make demo-wine      the demo's Windows build under Wine, to out/demo-wine.png"
	@echo "make view           the demo scene live in an X window (installs SDL2)"
	@echo "make linux|asan|win32|build"
	@echo "                    build build/linux, build/linux-asan (sanitized, checked), build/win32, or all three"
	@echo "make install PREFIX=DIR"
	@echo "                    install the Linux build under DIR (default /usr/local; DESTDIR is honoured)"
	@echo "make install-win32 PREFIX=DIR"
	@echo "                    install the Windows build under DIR"
	@echo "make package        Debian packages ramp8 and ramp8-dev (i386) and a zip of the Windows install,"
	@echo "                    in build/linux/packages and build/win32/packages"
	@echo "make bench          the benchmarks in a release build (ARGS=\"--filter REGEX\" ...)"
	@echo "make trace-update   record tests/traces/demo.r8t again, after a deliberate change"
	@echo "make deps           install the Debian packages the builds need (deps-test, deps-view: more)"
	@echo "make clean          remove build/ and out/"

deps:
	@bash scripts/deps.sh

# make test also runs the window tests: SDL2 for the viewer and Xvfb.
deps-test:
	@bash scripts/deps.sh test

deps-view:
	@bash scripts/deps.sh view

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

install: linux
	@cmake --install build/linux --prefix "$(PREFIX)"

install-win32: win32
	@cmake --install build/win32 --prefix "$(PREFIX)"

package: linux win32
	@cd build/linux && cpack -G DEB
	@cd build/win32 && cpack -G ZIP
	@ls build/linux/packages/*.deb build/win32/packages/*.zip

clean:
	rm -rf build out

# Thin wrapper over CMake: `make run` and `make test` are all a fresh clone needs.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test test-release test-sanitize sanitize test-tsan tsan fuzz bench-signature perft-full \
	bench-perft clean windows test-windows install uninstall tuner datagen web web-serve test-web package windows-zip dist exe openbench-check

# make EXE=NAME [CXX=COMPILER]: one engine (the population-count build) under the name NAME, as
# distributed testing frameworks (OpenBench) build it; without EXE, the usual build.
ifeq ($(EXE),)
all: build
else
all: exe
endif

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j $(JOBS)

# The binaries in PREFIX/games (the games folder, beside Debian's chess engines), the manual
# page in section 6 and XBoard's engine-list file; DESTDIR stages the whole tree.
PREFIX ?= /usr/local
INSTALL_FROM ?= build
install: build
	PREFIX='$(PREFIX)' DESTDIR='$(DESTDIR)' ./scripts/install.sh install '$(INSTALL_FROM)'

uninstall:
	PREFIX='$(PREFIX)' DESTDIR='$(DESTDIR)' ./scripts/install.sh uninstall

run: build
	./build/tarnwick

# The evaluation's tuner and self-play data generator (docs/tuning.md).
tuner:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j $(JOBS) --target tarnwick-tune

# Self-play games for the tuner in tune-data/ (out of git): DATAGEN_GAMES per job, JOBS jobs.
DATAGEN_GAMES ?= 2000
datagen: tuner
	./scripts/datagen.sh $(DATAGEN_GAMES) $(JOBS)

sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=ON -DTARNWICK_TESTS=ON
	cmake --build build-sanitize -j $(JOBS)

# The tests need GoogleTest: ask for them, so a missing one is an error here.
test-release:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=ON
	cmake --build build -j $(JOBS)
	cd build && ctest --output-on-failure -j $(JOBS)

test-sanitize: sanitize
	cd build-sanitize && ctest --output-on-failure -j $(JOBS)

test: test-release test-sanitize

# ThreadSanitizer build: the tests that search with several threads (think, ponder, analysis,
# "cores" over the protocol). Any report fails them.
TSAN_TESTS ?= Threads|Parallel
tsan:
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_TSAN=ON -DTARNWICK_TESTS=ON
	cmake --build build-tsan -j $(JOBS)

test-tsan: tsan
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

# Each fuzz target runs for FUZZ_SECONDS on the committed seed corpus; a finding fails.
FUZZ_SECONDS ?= 60
fuzz:
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++-14 -DTARNWICK_FUZZ=ON -DTARNWICK_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS) --target fen_fuzz protocol_fuzz
	rm -rf build-fuzz/corpus && mkdir -p build-fuzz/corpus/fen build-fuzz/corpus/protocol
	./build-fuzz/fen_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4096 build-fuzz/corpus/fen fuzz/corpus/fen
	./build-fuzz/protocol_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=2048 -timeout=30 -dict=fuzz/protocol.dict build-fuzz/corpus/protocol fuzz/corpus/protocol

# Windows: the three engines cross-built with mingw-w64 into build-windows/, and the unit
# tests built there and run under wine.
windows:
	cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
		-DTARNWICK_TESTS=OFF
	cmake --build build-windows -j $(JOBS) --target tarnwick tarnwick-popcnt tarnwick-popcnt-tuned

test-windows:
	./scripts/test-windows.sh $(JOBS)

bench-signature: build
	./scripts/bench-signature.sh

# Every depth of tests/data/perft.txt, however large (make test stops at 5 million leaves).
perft-full: build
	TARNWICK_PERFT_MAX=100000000000 ./build/tarnwick-tests --gtest_filter='Reference/ReferenceTest.PerftCounts*:ReferenceFile.*'

# Perft throughput of the three builds and, beside it, of fairy-stockfish.
bench-perft:
	./scripts/bench-perft.sh

# One build folder per compiler, so that another CXX never meets a cache made by the first.
EXE_BUILD = build-exe-$(subst /,_,$(CXX))
exe:
	@test -n '$(EXE)' || { echo 'usage: make EXE=NAME [CXX=COMPILER]' >&2; exit 2; }
	cmake -S . -B '$(EXE_BUILD)' -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF -DCMAKE_CXX_COMPILER='$(CXX)'
	cmake --build '$(EXE_BUILD)' -j $(JOBS) --target tarnwick-popcnt
	cp '$(EXE_BUILD)/tarnwick-popcnt' '$(EXE)'

# The steps an OpenBench worker takes: builds with EXE (and each CXX of OPENBENCH_CXX that is
# installed), runs several bench copies at once, reads them with the worker's expressions.
openbench-check:
	./scripts/openbench-check.sh

# Release files, all in dist/: the Debian package, the Windows zip, the source tarball.
package:
	./scripts/package-deb.sh dist $(JOBS)

windows-zip: windows
	./scripts/windows-zip.sh build-windows dist

dist:
	./scripts/dist.sh dist

clean:
	rm -rf build build-sanitize build-tsan build-fuzz build-windows build-exe-* build-package dist

# The WebAssembly build with Debian's emscripten (build-web/), copied beside the page in
# web/engine/; web-serve serves web/ on a local port, test-web plays it in headless Chromium.
WEB_PORT ?= 8026
web:
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF
	NODE_PATH=/usr/share/nodejs cmake --build build-web -j $(JOBS) --target tarnwick
	mkdir -p web/engine
	cp build-web/tarnwick.js build-web/tarnwick.wasm web/engine/

web-serve: web
	python3 -m http.server --bind 127.0.0.1 --directory web $(WEB_PORT)

test-web: web build
	cd web && npm ci --no-audit --no-fund
	node web/test/browser-test.mjs
	./scripts/bench-signature.sh build/tarnwick "node --no-experimental-fetch web/engine/tarnwick.js"

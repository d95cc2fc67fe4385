# Thin wrapper over CMake: `make run` and `make test` are all a fresh clone needs.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test test-release test-sanitize sanitize perft-full bench-perft bench clean

all: build

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j $(JOBS)

run: build
	./build/tarnwick

sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)

test-release: build
	cd build && ctest --output-on-failure -j $(JOBS)

test-sanitize: sanitize
	cd build-sanitize && ctest --output-on-failure -j $(JOBS)

test: test-release test-sanitize

clean:
	rm -rf build build-sanitize build-bench

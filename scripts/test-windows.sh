#!/usr/bin/env bash
# Cross-builds the engines and the unit tests for Windows (mingw-w64) and runs the tests
# under wine, with CTest starting each test program through wine.
#   scripts/test-windows.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc 2>/dev/null || echo 2)}
. scripts/wine.sh
wine_found || { echo "wine is not installed (Debian: wine, wine64)" >&2; exit 1; }
wine_start  # before the build: it lists the tests by running the test program
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=ON
cmake --build build-windows -j "$jobs"
# Left to the Linux run: junk-line robustness sends megabytes, which the engine reads a byte
# at a time from its unbuffered input, and a byte read from a Windows pipe costs a round
# trip to the wine server (minutes, where it takes a second on Linux).
cd build-windows && ctest --output-on-failure -j "$jobs" -E '^FaultJunk\.' </dev/null

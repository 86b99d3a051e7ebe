#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs the whole test suite.
# KESTIME_SANITIZE=1 builds and tests with AddressSanitizer and UBSan instead.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"

san=${KESTIME_SANITIZE:-0}
build=${BUILD_DIR:-$top/build}
[ "$san" = 1 ] && build=${BUILD_DIR:-$top/build-asan}
sanflag=OFF; [ "$san" = 1 ] && sanflag=ON

cmake -S "$top" -B "$build" -G Ninja -DKESTIME_SANITIZE=$sanflag -DKESTIME_TESTS=ON
cmake --build "$build"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 300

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

# The compiler cache lives outside the clone, so a fresh clone on a machine
# that built the project before compiles little. Paths under the clone are
# hashed relative to it, so clones in other folders share the entries. A
# source that includes precompiled headers is hashed with their checksum
# (cmake/KestimePrecompiledHeaders.cmake), not with the whole file.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/kestime-ccache}
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-10G}
  export CCACHE_BASEDIR=$top
  export CCACHE_NOHASHDIR=1
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  export CCACHE_PCH_EXTSUM=true
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# The benchmark programs belong to no suite: not built here.
cmake -S "$top" -B "$build" -G Ninja -DKESTIME_SANITIZE=$sanflag -DKESTIME_TESTS=ON -DKESTIME_BENCHMARKS=OFF \
  "${launcher[@]}"
cmake --build "$build"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 300

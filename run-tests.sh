#!/usr/bin/env bash
# Installs what is missing, builds every test (and, so that they keep
# compiling, the benchmarks) under AddressSanitizer and
# UndefinedBehaviorSanitizer (build/test, apart from the client's build/run),
# and runs the tests in parallel. Extra arguments go to ctest (e.g. -L foundation).
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKITE_SANITIZE=ON >/dev/null
cmake --build build/test -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd build/test
ctest -j "$jobs" --output-on-failure --timeout 300 "$@"

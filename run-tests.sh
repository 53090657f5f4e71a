#!/usr/bin/env bash
# Installs what is missing, builds every test under AddressSanitizer and
# UndefinedBehaviorSanitizer (build/test, apart from the client's build/run;
# the engine's layers as shared libraries, the benchmarks compiled but not
# linked) and runs the tests in parallel. Extra arguments go to ctest (e.g.
# -L foundation). KITE_SOAK=1 runs the randomised and stress tests' long
# rounds. At its end it prints how long the build and the tests took.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
jobs=$(nproc)
started=$SECONDS
# clang: with the sanitizers it compiles in half g++'s time or less.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKITE_SANITIZE=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/test -j "$jobs"
built=$SECONDS
# The leak check's thread tracer can crash reading the dynamic TLS of Mesa's
# rasteriser threads, which the engine's shared layers make it intercept.
# Reports unsymbolised: the leak check would otherwise start the symbolizer
# in every process that meets a suppressed system-library leak, a second or
# so each (the suppressions every program carries from tests/lsan.supp name
# libraries, which need no symbols). Failed
# tests run once more below with symbols, for readable reports.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0:symbolize=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd build/test
status=0
ctest -j "$jobs" --output-on-failure --timeout 300 "$@" || status=$?
tested=$SECONDS
if [ "$status" != 0 ]; then
  ASAN_OPTIONS=${ASAN_OPTIONS/symbolize=0/symbolize=1} \
    ctest --rerun-failed --output-on-failure --timeout 300 || true
fi
count=$(ctest -N "$@" | sed -n 's/^Total Tests: //p')
# The GoogleTest cases inside the tests picked (all of them without -L or
# -R), counted from the lists the build wrote (tools/count_cases.py); a test
# that failed still counts its cases.
cases=$(ctest -N "$@" | python3 ../../tools/count_cases.py)
printf 'run-tests: build %dm%02ds, %s tests (%s GoogleTest cases in them) %dm%02ds, on %d cores\n' \
  $(((built - started) / 60)) $(((built - started) % 60)) "${count:-?}" "$cases" \
  $(((tested - built) / 60)) $(((tested - built) % 60)) "$jobs"
exit $status

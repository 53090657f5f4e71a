#!/usr/bin/env bash
# Runs one fuzz target under libFuzzer for a number of minutes:
#
#   tools/run-fuzz.sh READER [MINUTES] [libFuzzer option...]
#
# READER is a target of fuzz/targets/fuzz_READER.cpp, MINUTES 10 by default
# (at most a week), and libFuzzer's options are -name=value, e.g.
# `tools/run-fuzz.sh wvf 10 -jobs=2 -workers=2`, or
# `tools/run-fuzz.sh voice 10 -close_fd_mask=1` for a reader that prints on
# every call (the voice codec: its lines would slow the run). Configures and
# builds the clang build in build/fuzz (-DKITE_FUZZ=ON: coverage, AddressSanitizer
# and UndefinedBehaviorSanitizer), writes the target's seeds into
# build/fuzz/corpus/READER (where libFuzzer also keeps what it finds) and
# runs. A crash, a leak, a failed property, a block over 64 MiB or an input
# slower than 10 s lands in build/fuzz/crashes/READER/; replay one file with
# `build/fuzz/fuzz/fuzz_READER FILE`. With the fix, the input is kept as a
# "finding-..." seed of the target, rebuilt from readable values.
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: tools/run-fuzz.sh READER [MINUTES] [libFuzzer option...]"
refuse() {
  printf 'run-fuzz: %s\n%s\n' "$1" "$usage" >&2
  exit 2
}
for arg in "$@"; do
  if [ "$arg" = --help ] || [ "$arg" = -h ]; then
    printf '%s\n\n' "$usage"
    sed -n '2,/^[^#]/s/^# \{0,1\}//p' tools/run-fuzz.sh
    exit 0
  fi
done

# The whole command line is checked before anything is installed or built.
[ $# -ge 1 ] || refuse "no READER given"
reader=$1
shift
[[ $reader != -* ]] || refuse "READER comes first, before $reader"
if [[ ! $reader =~ ^[a-z0-9_]+$ ]] || [ ! -f "fuzz/targets/fuzz_${reader}.cpp" ]; then
  known=""
  for target in fuzz/targets/fuzz_*.cpp; do
    target=${target#fuzz/targets/fuzz_}
    known+=" ${target%.cpp}"
  done
  refuse "no fuzz target ${reader} (fuzz/targets/fuzz_${reader}.cpp); the readers:${known}"
fi
# 0 would be no limit at all to libFuzzer; a week is far past any search
# this script is meant for.
minutes=10
if [ $# -ge 1 ] && [[ $1 != -* ]]; then
  if ! [[ $1 =~ ^[0-9]{1,5}$ ]] || [ "$1" -lt 1 ] || [ "$1" -gt 10080 ]; then
    refuse "MINUTES must be a whole number of minutes from 1 to 10080, not $1"
  fi
  # In base 10 even with a leading 0, which arithmetic would read as octal.
  minutes=$((10#$1))
  shift
fi
# libFuzzer takes every word without a dash for a corpus folder, and only
# warns of an option it cannot read.
for arg in "$@"; do
  [[ $arg =~ ^-[a-z_]+= ]] || refuse "$arg is no libFuzzer option (-name=value, such as -jobs=2)"
done

./tools/install-deps.sh
command -v clang++ >/dev/null || { echo "run-fuzz: clang++ is needed (Debian package clang)" >&2; exit 1; }
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKITE_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/fuzz --target "fuzz_${reader}" "fuzz_${reader}_seeds"

corpus=build/fuzz/corpus/$reader
crashes=build/fuzz/crashes/$reader
mkdir -p "$corpus" "$crashes"
"build/fuzz/fuzz/fuzz_${reader}_seeds" --write-seeds "$corpus" >/dev/null
if [ -d "build/fuzz/fuzz/seeds/$reader" ]; then
  cp "build/fuzz/fuzz/seeds/$reader"/* "$corpus"/
fi

# The fuzz programs carry the suppressions of tests/lsan.supp themselves
# (kite_sanitizer_defaults, cmake/KiteTargets.cmake).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
exec "build/fuzz/fuzz/fuzz_${reader}" -max_total_time=$((minutes * 60)) -malloc_limit_mb=64 \
  -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 -artifact_prefix="$crashes/" "$@" "$corpus"

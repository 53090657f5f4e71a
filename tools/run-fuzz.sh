#!/usr/bin/env bash
# Runs one fuzz target under libFuzzer for a number of minutes:
#
#   tools/run-fuzz.sh READER [MINUTES] [libFuzzer option...]
#
# e.g. `tools/run-fuzz.sh wvf 10 -jobs=2 -workers=2`, or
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
if [ $# -lt 1 ]; then
  echo "usage: tools/run-fuzz.sh READER [MINUTES] [libFuzzer option...]" >&2
  exit 2
fi
reader=$1
minutes=${2:-10}
shift $(( $# >= 2 ? 2 : 1 ))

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

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
exec "build/fuzz/fuzz/fuzz_${reader}" -max_total_time=$((minutes * 60)) -malloc_limit_mb=64 \
  -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 -artifact_prefix="$crashes/" "$@" "$corpus"

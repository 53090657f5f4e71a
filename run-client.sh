#!/usr/bin/env bash
# Installs what is missing, builds the client (build/run) and runs the
# start-up sample headless (tools/run_sample): the client updates itself from
# a local server, logs in, shows the sample's picture and talks to a game
# server. It keeps its folder in out/ (or KITE_OUT): out/data/client.log and
# out/screenshot.png. Extra arguments go to the client (e.g. --window to open
# an X11 window instead).
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/run -j "$(nproc)"
out=${KITE_OUT:-$PWD/out}
mkdir -p "$out"
KITE_SAMPLE_DIR="$out" exec ./tools/run_sample build/run --screenshot "$out/screenshot.png" "$@"

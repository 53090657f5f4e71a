#!/usr/bin/env bash
# Installs what is missing, builds the client and what its run needs (the
# kite_client target of build/run: the client, the test server and the tools
# that write the sample's tree; no test, benchmark or fuzz replay, which
# ./run-tests.sh builds) and runs the world sample headless (tools/run_sample
# build/run --sample world): the client updates itself from a local server,
# logs in, and its scripts play a few minutes of a small game (walks on the
# world map, the bag, a chat line through the game server, a visit to the
# town), steered by samples/world/events.txt. It keeps its folder in out/ (or
# KITE_OUT): out/data/client.log, out/screenshot.png, the kept frames in
# out/frames and the sample's tree in out/tree (its bundle in out/tree/bundle,
# for runs by hand). Extra arguments go to the client (e.g. --window to open
# an X11 window instead).
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/run -j "$(nproc)" --target kite_client
out=${KITE_OUT:-$PWD/out}
mkdir -p "$out"
KITE_SAMPLE_DIR="$out" exec ./tools/run_sample build/run --sample world --shots "$out/frames" \
  --screenshot "$out/screenshot.png" "$@"

#!/usr/bin/env bash
# Installs what is missing, builds the client (build/run) and runs it headless.
# It writes its log and a screenshot below out/ (or KITE_OUT). Extra arguments
# go to the client (e.g. --window to open an X11 window instead).
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/run -j "$(nproc)"
out=${KITE_OUT:-$PWD/out}
mkdir -p "$out/data"
./build/run/linux/kite --frames 120 --data "$out/data" --screenshot "$out/screenshot.png" "$@"
echo "client log: $out/data/client.log"
echo "screenshot: $out/screenshot.png"

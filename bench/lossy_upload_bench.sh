#!/usr/bin/env bash
# Builds (if needed) and runs the lossy-upload benchmark: uploads through the
# seeded relay to a simulated unit, both in-process on 127.0.86.x, under
# duplication, reordering and loss, without and with resends.
#   bench/lossy_upload_bench.sh [--uploads N] [--resend N] [--refusal-runs N] [--only CONDITION]
# (--only runs the clean condition and those whose name holds CONDITION, e.g.
# "loss", and prints no goals.)
# BUILD=DIR picks the build folder (default build); a Release or
# RelWithDebInfo build gives the figures docs/benchmarks.md shows.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" --target lossy_upload_bench
"$BUILD/bench/lossy_upload_bench" "$@"

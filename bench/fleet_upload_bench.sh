#!/usr/bin/env bash
# Builds (if needed) and runs the fleet-upload benchmark: veltra uploading to
# 1, 64, 256 and 1000 of the 1000 units one veltra-sim serves on 127.6.0.1 to
# 127.6.3.232.
# As root it runs in a network namespace of its own, so that nothing else on
# the machine shares those loopback addresses.
#   bench/fleet_upload_bench.sh [--rounds N] [--at-once 64,256] [--veltra PATH] [--sim PATH] [--baseline PATH]
# BUILD=DIR picks the build folder (default build); a Release or
# RelWithDebInfo build gives the figures docs/benchmarks.md shows.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" --target fleet_upload_bench
if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null; then
  exec unshare --net sh -c 'ip link set lo up && exec "$0" "$@"' "$BUILD/bench/fleet_upload_bench" "$@"
fi
exec "$BUILD/bench/fleet_upload_bench" "$@"

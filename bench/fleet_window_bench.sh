#!/usr/bin/env bash
# Builds (if needed) and runs the fleet-window benchmark: the window and
# veltra inventory finding and reading the 1000 units one veltra-sim serves
# on 127.4.0.1 to 127.4.3.232, on the offscreen platform. As root it runs in a
# network namespace of its own, so that nothing else on the machine shares
# those loopback addresses.
#   bench/fleet_window_bench.sh [--runs N] [--veltra PATH] [--sim PATH]
# BUILD=DIR picks the build folder (default build/bench, RelWithDebInfo).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build/bench}
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" --target fleet_window_bench
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null; then
  exec unshare --net sh -c 'ip link set lo up && exec "$0" "$@"' "$BUILD/bench/fleet_window_bench" "$@"
fi
exec "$BUILD/bench/fleet_window_bench" "$@"

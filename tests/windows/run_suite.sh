#!/usr/bin/env bash
# Runs the Windows test suite under wine, then the checks beside it: the
# Windows programs against the Linux ones, the window on Xvfb and the
# installer. Every part runs even when one before it failed; the exit code
# says whether all passed.
#   tests/windows/run_suite.sh WINDOWS_BUILD QT_PREFIX LINUX_BUILD DIST [CTEST ARGS...]
set -uo pipefail
[ $# -ge 4 ] || { echo "usage: $0 WINDOWS_BUILD QT_PREFIX LINUX_BUILD DIST [CTEST ARGS...]" >&2; exit 2; }
build=$1 qt=$2 linux=$3 dist=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)
status=0

# Wine's services (services.exe, winedevice, rpcss...) start with the first
# program a server runs and keep its output open. Started here, with their
# output in a log and a server that keeps them for the whole run: else the
# first program ctest lists in a new prefix starts them, and ctest waits
# for them to close its pipe, once per test program.
prefix=$(cd "$build" && pwd)/wineprefix
WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
# shellcheck disable=SC2064 # the prefix is fixed now
trap "WINEPREFIX=$(printf %q "$prefix") wineserver -k 2>/dev/null || true" EXIT
log=$build/wine-services.log
VELTRA_WINESERVER_PERSIST=1800 "$here/wine-run.sh" "$build" "$qt" cmd /c exit </dev/null >"$log" 2>&1
# Likewise wine's desktop (explorer.exe), which the first Qt program starts
# and which stays while any program uses it, holding that program's
# stderr: a silent simulated unit uses it for the whole run.
"$here/wine-run.sh" "$build" "$qt" "$build/sim/veltra-sim.exe" --silent --address 127.0.95.1 --port 0 \
  </dev/null >>"$log" 2>&1 &
for _ in $(seq 120); do
  grep -q "listening on" "$log" && break
  sleep 0.5
done

ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300 "$@" || status=1
"$here/interop.sh" "$build" "$qt" "$linux" || status=1
"$here/window_check.sh" "$build" "$qt" "$linux" || status=1
"$here/installer_check.sh" "$build" "$qt" "$dist" || status=1
exit $status

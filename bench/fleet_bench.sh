#!/usr/bin/env bash
# Fleet benchmark of the command-line tool against 256 simulated units served
# by one process on 127.0.60.100 .. 127.0.61.99 (loopback only):
#   1. set --verify of a full settings write on one unit (the single-unit time);
#   2. the same on all 256 units with --jobs 256, and with the default --jobs;
#   3. discover collecting the 256 answers in one wait.
# Usage: bench/fleet_bench.sh [BUILD_DIR]   (default build/bench; needs the
# targets veltra and veltra-sim, e.g.
#   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRA_BUILD_TESTS=OFF
#   cmake --build build/bench --target veltra veltra-sim)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
veltra=$build/cli/veltra
sim=$build/sim/veltra-sim
units=256
first=127.0.60.100
for b in "$veltra" "$sim"; do [ -x "$b" ] || { echo "missing $b: build the targets veltra and veltra-sim first" >&2; exit 2; }; done

# The audit log of the benchmark's writes stays out of the user's.
export VELTRA_DATA_DIR=$(mktemp -d)
"$sim" --units "$units" --first "$first" 2>/dev/null &
sim_pid=$!
trap 'kill $sim_pid 2>/dev/null; wait $sim_pid 2>/dev/null || true; rm -rf "$hosts" "$VELTRA_DATA_DIR"' EXIT
sleep 1

hosts=$(mktemp)
{ seq -f "127.0.60.%g" 100 255; seq -f "127.0.61.%g" 0 99; } >"$hosts"  # the 256 units from $first on
ms_now() { date +%s%3N; }
# A full write: every writable setting gets a new value, but those that tell
# units apart, which set gives one unit at a time (13 commands go out anyway).
settings=(DHCP=on NTP=off NTP_STATIC=on GATEWAY=10.61.0.1
          NETMASK=255.255.0.0 NTP_SERVER=10.61.0.2 MAIL_NAME=bench@example.com
          MAIL_PASS=bench-pass MAIL_SMTP=smtp.example.com MAIL_RCPT=ops@example.com)

timed() {  # timed LABEL COMMAND...: runs it, prints its wall time, keeps it in $elapsed
  local label=$1; shift
  local start end status=0
  start=$(ms_now)
  "$@" >/tmp/veltra_bench.out 2>/tmp/veltra_bench.err || status=$?
  end=$(ms_now)
  elapsed=$((end - start))
  printf '%-44s %6d ms   (exit %d; %s)\n' "$label" "$elapsed" "$status" "$(tail -n 1 /tmp/veltra_bench.err)"
}

floor=$((13 * 100))
echo "set --verify, full settings write (13 commands, 100 ms apart):"
timed "one unit" "$veltra" set "$first" "${settings[@]}" --verify
single=$elapsed
timed "$units units, --jobs $units" "$veltra" set --hosts "$hosts" --verify --jobs "$units" "${settings[@]}"
wide=$elapsed
timed "$units units, default --jobs (32)" "$veltra" set --hosts "$hosts" --verify "${settings[@]}"
echo
printf 'floor of one unit (13 x 100 ms)             %6d ms\n' "$floor"
printf 'goal for the fleet (3 x floor)              %6d ms\n' $((3 * floor))
printf 'sequential, %d x one unit                  %6d ms\n' "$units" $((units * single))
printf 'fleet with --jobs %d                       %6d ms  (%s the goal)\n' "$units" "$wide" \
  "$([ "$wide" -lt $((3 * floor)) ] && echo within || echo OVER)"
echo
echo "discover, $units units asked, answers gathered in one 300 ms wait:"
timed "discover" "$veltra" discover --hosts "$hosts" --timeout 300
echo "answers listed: $(wc -l </tmp/veltra_bench.out)"
rm -f /tmp/veltra_bench.out /tmp/veltra_bench.err

#!/usr/bin/env bash
# Inventory benchmark: one veltra-sim serving 1000 units on 127.3.0.1 to
# 127.3.3.232 (loopback only), inventoried by veltra, with the single-unit
# get beside it. Rows take turns run by run; medians of RUNS runs.
# Usage: bench/inventory_bench.sh [BUILD_DIR] [RUNS]   (default build/bench, 5;
# needs the targets veltra and veltra-sim). As root it runs in a network
# namespace of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
runs=${2:-5}
veltra=$build/cli/veltra
sim=$build/sim/veltra-sim
for b in "$veltra" "$sim"; do [ -x "$b" ] || { echo "missing $b: build the targets veltra and veltra-sim first" >&2; exit 2; }; done
if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null && [ -z "${INVENTORY_BENCH_NETNS:-}" ]; then
  export INVENTORY_BENCH_NETNS=1
  exec unshare --net sh -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
fi

work=$(mktemp -d)
sim_pid=
trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; wait 2>/dev/null || true; rm -rf "$work"' EXIT
export VELTRA_DATA_DIR=$work/data

units=1000
"$sim" --units $units --first 127.3.0.1 2>"$work/sim.err" &
sim_pid=$!
for _ in $(seq 1 200); do grep -q "$units units" "$work/sim.err" && break; sleep 0.05; done
for i in $(seq 0 $((units - 1))); do n=$((1 + i)); echo "127.3.$((n / 256)).$((n % 256))"; done >"$work/hosts"

ms_now() { date +%s%3N; }
declare -A times rows
timed() {  # timed ROW ARGS...: one run of veltra, its time noted, its rows counted
  local row=$1 start end; shift
  start=$(ms_now)
  "$veltra" "$@" >"$work/out" 2>"$work/err" || true
  end=$(ms_now)
  times[$row]+="$((end - start)) "
  local listed
  listed=$(grep -cE $'^[0-9A-F-]{17}\t127\\.3\\.' "$work/out" || true)
  [ -z "${rows[$row]:-}" ] || [ "$listed" -lt "${rows[$row]}" ] && rows[$row]=$listed
  return 0
}
median() { tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

names=("get, one unit" "inventory --hosts (1000 named)" "inventory --hosts, --jobs 128" "inventory --range /22 --rate 2000"
       "inventory --range /22 (default rate 250)")
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) before the run"
echo "one veltra-sim serving $units units on 127.3.0.1 .. 127.3.3.232; $runs runs per row, taking turns"
for ((i = 0; i < runs; i++)); do
  timed "${names[0]}" get 127.3.0.1
  timed "${names[1]}" inventory --hosts "$work/hosts" --no-remember
  timed "${names[2]}" inventory --hosts "$work/hosts" --no-remember --jobs 128
  timed "${names[3]}" inventory --range 127.3.0.0/22 --rate 2000 --timeout 300 --no-remember
  timed "${names[4]}" inventory --range 127.3.0.0/22 --timeout 300 --no-remember
done
echo
single=$(median <<<"${times[${names[0]}]}")
printf '%-40s %9s   %10s   %s\n' "row" "median" "x one get" "units listed (fewest of the runs)"
for n in "${names[@]}"; do
  m=$(median <<<"${times[$n]}")
  printf '%-40s %6d ms   %10s   %s\n' "$n" "$m" "$(awk -v a="$m" -v b="$single" 'BEGIN { printf "%.1f", a / b }')" \
    "$([ "$n" = "${names[0]}" ] && echo - || echo "${rows[$n]}")"
done
echo
echo "machine load after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "goal: 1000 units inventoried in <= 5000 ms"

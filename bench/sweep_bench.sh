#!/usr/bin/env bash
# Sweep benchmark: veltra discover --range over a /22 (1022 addresses asked)
# that holds 256 simulated units, four veltra-sim processes of 64 units, one
# in each /24 of 127.2.0.0/22 (loopback only). Each row runs 20 times and
# counts the units missed; the rows take turns run by run, so that other work
# on the machine weighs on all of them alike. The lossy rows start their own
# units, which lose 2 % of the datagrams on the way in and drop 2 % of their
# answers (each unit its own seed, each run new losses).
# Usage: bench/sweep_bench.sh [BUILD_DIR] [RUNS]   (default build/bench, 20;
# needs the targets veltra and veltra-sim). As root it runs in a network
# namespace of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
runs=${2:-20}
veltra=$build/cli/veltra
sim=$build/sim/veltra-sim
for b in "$veltra" "$sim"; do [ -x "$b" ] || { echo "missing $b: build the targets veltra and veltra-sim first" >&2; exit 2; }; done
if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null && [ -z "${SWEEP_BENCH_NETNS:-}" ]; then
  export SWEEP_BENCH_NETNS=1
  exec unshare --net sh -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export VELTRA_DATA_DIR=$work/data

start_units() {  # start_units SEED-BASE ARGS...: 4 x 64 units on 127.2.N.10 .. 127.2.N.73
  local n
  for n in 0 1 2 3; do
    "$sim" --units 64 --first "127.2.$n.10" --seed $(($1 + 1000 * n)) "${@:2}" 2>"$work/sim$n.err" &
    pids+=($!)
  done
  for _ in $(seq 1 200); do
    [ "$(cat "$work"/sim?.err 2>/dev/null | grep -c '64 units' || true)" -eq 4 ] && return 0
    sleep 0.05
  done
  echo "the simulated units did not start" >&2
  exit 1
}
stop_units() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  pids=()
  rm -f "$work"/sim?.err
}

ms_now() { date +%s%3N; }
declare -A times missed
sweep() {  # sweep ROW ARGS...: one run, its time and the units it missed noted
  local row=$1 start end found; shift
  start=$(ms_now)
  "$veltra" discover --range 127.2.0.0/22 "$@" >"$work/out" 2>"$work/err" || true
  end=$(ms_now)
  found=$(grep -c $'^127\\.2\\.' "$work/out" || true)
  times[$row]+="$((end - start)) "
  missed[$row]=$(( ${missed[$row]:-0} + 256 - found ))
}

median() { tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
minmax() { tr ' ' '\n' | sed '/^$/d' | sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo "-" hi }'; }
row() {  # row NAME: one line of the table
  printf '%-46s %5d   %6d   %6s ms   %11s ms\n' "$1" "$runs" "${missed[$1]}" "$(median <<<"${times[$1]}")" \
    "$(minmax <<<"${times[$1]}")"
}

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) before the run"
echo "range 127.2.0.0/22: 1022 addresses asked, 256 of them units (4 processes x 64)"
echo

clean=("default: --rate 250 --timeout 1000" "--rate 1000 --timeout 300" "--rate 2000 --timeout 300")
lossy=("2% loss, --rate 1000 --timeout 300 --rounds 3" "2% loss, --rate 250 --timeout 1000 --rounds 3")
start_units 1
for ((i = 0; i < runs; i++)); do
  sweep "${clean[0]}"
  sweep "${clean[1]}" --rate 1000 --timeout 300
  sweep "${clean[2]}" --rate 2000 --timeout 300
done
stop_units
start_units 7 --lose 0.02 --drop 0.02
for ((i = 0; i < runs; i++)); do
  sweep "${lossy[0]}" --rate 1000 --timeout 300 --rounds 3
  sweep "${lossy[1]}" --rounds 3
done
stop_units

printf '%-46s %5s   %6s   %9s   %14s\n' "row" "runs" "missed" "median" "min-max"
for r in "${clean[@]}" "${lossy[@]}"; do row "$r"; done
echo
echo "machine load after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "goals: clean /22 in <= 2 s with no unit missed over $runs runs; 2% loss each way with --rounds 3: none missed"

#!/usr/bin/env bash
# One upload on Windows beside the same upload on Linux, in one run: the
# Linux build and the Windows build under wine take turns against one Linux
# veltra-sim on 127.0.96.1 (as root in a network namespace of its own).
# Each round runs upload_time_bench on both (the pause, the timers, the round
# trip watched for and waited for, the blocking upload of the settings
# window in the core loop and through its button, the fleet engine's), then
# `veltra upload` and `veltra.exe upload` of the same 380000-byte file, timed
# as the unit saw the upload (its first datagram to its last block, from the
# unit's log) and as a whole process, beside each program's start alone
# (`--version`). The two sides take turns at going first. Prints the medians
# side by side with their ratio and the load average of each round; asserts
# nothing.
#   bench/windows_upload_bench.sh [--rounds N]
# WIN=DIR (default build/windows, ./dev windows-build) and LINUX=DIR (default
# build/rel, configured Release here if missing) pick the two builds.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
rounds=5
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    *) echo "usage: $0 [--rounds N]" >&2; exit 2 ;;
  esac
done
WIN=${WIN:-build/windows}
LINUX=${LINUX:-build/rel}

if [ -z "${VELTRA_IN_NETNS:-}" ] && [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null; then
  exec unshare --net env VELTRA_IN_NETNS=1 bash -c 'ip link set lo up && exec "$0" "$@"' "$0" --rounds "$rounds"
fi

qt=$(packaging/windows/build-qt.sh --cached) || { echo "no Qt for Windows: run ./dev windows-build first" >&2; exit 1; }
[ -f "$WIN/build.ninja" ] || { echo "no Windows build in $WIN: run ./dev windows-build first" >&2; exit 1; }
cmake --build "$WIN" --target upload_time_bench veltra >/dev/null
if [ ! -f "$LINUX/build.ninja" ]; then
  cmake -S "$ROOT" -B "$LINUX" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$LINUX" --target upload_time_bench veltra veltra-sim >/dev/null

UNIT=127.0.96.1
work=$(mktemp -d)
# veltra records every upload in the audit log: this run's, not the user's.
export VELTRA_DATA_DIR=$work/data
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
head -c 380000 /dev/urandom >"$work/site.wsf"
"$LINUX/sim/veltra-sim" --address "$UNIT" --log "$work/unit.log" 2>/dev/null &
sim_pid=$!
for _ in $(seq 100); do grep -q listening "$work/unit.log" 2>/dev/null && break; sleep 0.1; done

win() { "$ROOT/tests/windows/wine-run.sh" "$WIN" "$qt" "$@"; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
load() { cut -d' ' -f1 /proc/loadavg; }
# The unit's log since line $1: milliseconds from the announcement to the last block.
unit_seen_ms() {
  tail -n +"$(($1 + 1))" "$work/unit.log" | awk '
    function ms(t) { split(t, p, ":"); return ((p[1] * 60 + p[2]) * 60 + p[3]) * 1000 }
    /NEWSYSTEM size/ { start = ms($1) }
    /last block/ { end = ms($1) }
    END { if (start && end) printf "%.0f\n", end - start; else print -1 }'
}
# figure NAME VALUE lines for one side
results=$work/results
: >"$results"
record() { echo "$1 $2 $3" >>"$results"; }  # side name value

bench_side() {  # side client
  local out=$work/probe-$1.out
  if [ "$1" = linux ]; then
    QT_QPA_PLATFORM=offscreen "$LINUX/bench/upload_time_bench" --unit "$UNIT" --client "$2" >"$out" 2>/dev/null || true
  else
    QT_QPA_PLATFORM=offscreen win "$WIN/bench/upload_time_bench.exe" --unit "$UNIT" --client "$2" >"$out" 2>/dev/null || true
  fi
  sed 's/\r$//' "$out" | awk -v side="$1" '$1 == "figure" { print side, $2, $3 }' >>"$results"
  sed 's/\r$//' "$out" | grep '^pause timer' | sed "s/^/$1: /" >"$work/timer-$1"
}

veltra_side() {  # side
  local before start end
  if [ "$1" = linux ]; then
    start=$(now_ms); "$LINUX/cli/veltra" --version >/dev/null 2>&1; end=$(now_ms)
  else
    start=$(now_ms); win "$WIN/cli/veltra.exe" --version >/dev/null 2>&1; end=$(now_ms)
  fi
  record "$1" veltra_start_ms $((end - start))
  before=$(wc -l <"$work/unit.log")
  start=$(now_ms)
  if [ "$1" = linux ]; then
    "$LINUX/cli/veltra" upload "$UNIT" --wsf "$work/site.wsf" >/dev/null 2>&1 || record "$1" veltra_failed 1
  else
    win "$WIN/cli/veltra.exe" upload "$UNIT" --wsf "$work/site.wsf" >/dev/null 2>&1 || record "$1" veltra_failed 1
  fi
  end=$(now_ms)
  sleep 0.2  # the unit's log line for the last block
  record "$1" veltra_process_ms $((end - start))
  record "$1" veltra_unit_seen_ms "$(unit_seen_ms "$before")"
}

# wine's server and services start once, outside the figures.
win "$WIN/cli/veltra.exe" --version >/dev/null 2>&1 || true
loads=()
for ((r = 0; r < rounds; r++)); do
  loads+=("$(load)")
  if ((r % 2 == 0)); then order=(linux windows); else order=(windows linux); fi
  for side in "${order[@]}"; do bench_side "$side" "127.0.96.$([ "$side" = linux ] && echo 11 || echo 12)"; done
  for side in "${order[@]}"; do veltra_side "$side"; done
done
loads+=("$(load)")

echo "machine: $(nproc) cores; load average (1 min) at the start of each round and at the end: ${loads[*]}"
echo "$(wine --version); one Linux veltra-sim on $UNIT; $rounds rounds, the sides taking turns; medians"
cat "$work"/timer-linux "$work"/timer-windows
echo
awk '
  function median(list,   n, v, i, j, t) {
    n = split(list, v, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  { key = $2; if (!(key in seen)) { order[++count] = key; seen[key] = 1 } values[$1, key] = values[$1, key] " " $3 }
  END {
    printf "%-34s %12s %12s %8s\n", "figure", "Linux", "wine", "wine/Linux"
    for (i = 1; i <= count; i++) {
      k = order[i]
      l = median(values["linux", k]); w = median(values["windows", k])
      printf "%-34s %12.3f %12.3f %8s\n", k, l, w, (l > 0 ? sprintf("%.3f", w / l) : "-")
    }
  }' "$results"

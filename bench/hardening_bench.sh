#!/usr/bin/env bash
# What Debian's hardening flags cost an upload: two builds of `veltra` (say
# the hardened release of ./dev package and one configured without the
# flags) each upload the same 380000-byte web server file to one simulated
# unit on loopback, taking turns round by round so that the machine's load
# falls on both alike. Prints each build's median wall time and CPU time
# (user + system) of the upload and their ratios.
# Usage: bench/hardening_bench.sh HARDENED_BUILD PLAIN_BUILD [ROUNDS]
#   (each build dir needs cli/veltra; the unit is the first build's veltra-sim)
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 2 ] || { echo "usage: $0 HARDENED_BUILD PLAIN_BUILD [ROUNDS]" >&2; exit 2; }
hardened=$1/cli/veltra plain=$2/cli/veltra rounds=${3:-15}
sim=$1/sim/veltra-sim
address=127.0.66.10
for b in "$hardened" "$plain" "$sim"; do [ -x "$b" ] || { echo "missing $b" >&2; exit 2; }; done

work=$(mktemp -d)
head -c 380000 /dev/urandom >"$work/site.wsf"
"$sim" --address "$address" 2>/dev/null &
sim_pid=$!
trap 'kill $sim_pid 2>/dev/null; wait $sim_pid 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 0.5
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

run() {  # run PROGRAM FILE: appends "wall_ms cpu_ms" of one upload to FILE
  /usr/bin/time -o "$work/time" -f '%e %U %S' "$1" upload "$address" --wsf "$work/site.wsf" >/dev/null 2>"$work/err" ||
    { cat "$work/err" >&2; exit 1; }
  awk '{ printf "%d %d\n", $1 * 1000, ($2 + $3) * 1000 }' "$work/time" >>"$2"
}
for i in $(seq "$rounds"); do
  if [ $((i % 2)) -eq 1 ]; then run "$hardened" "$work/h"; run "$plain" "$work/p"
  else run "$plain" "$work/p"; run "$hardened" "$work/h"; fi
done
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
hw=$(cut -d' ' -f1 "$work/h" | median) pw=$(cut -d' ' -f1 "$work/p" | median)
hc=$(cut -d' ' -f2 "$work/h" | median) pc=$(cut -d' ' -f2 "$work/p" | median)
echo "upload of 380000 bytes, $rounds rounds each, X"
printf '%-10s wall %7.1f ms   CPU %6.1f ms\n' hardened "$hw" "$hc" plain "$pw" "$pc"
awk -v hw="$hw" -v pw="$pw" -v hc="$hc" -v pc="$pc" \
  'BEGIN { printf "hardened / plain: wall %.3f, CPU %.3f\n", hw / pw, hc / pc }'

#!/usr/bin/env bash
# Fleet operations as the operator runs them, veltra against veltra-sim
# processes on 127.0.165.x and 127.0.166.x: an inventory of units with
# distinct MACs, a duplicated MAC and a duplicated STATIC_IP found, a unit
# gone between two runs, a sweep over datagrams lost both ways, and the audit
# log of a run killed while it wrote. Any sanitizer report fails the test.
set -euo pipefail
veltra=$1
sim_bin=$2

source "$(dirname "$0")/../support/process_test.sh"
source "$(dirname "$0")/../support/wait.sh"
export VELTRA_DATA_DIR=$work/data

# Six units of one process, each with its own MAC, and a seventh on its own.
start_sim group --units 6 --first 127.0.165.1
printf 'MAC=02-00-00-00-01-45\nHOSTNAME=lone\n' >"$work/lone.txt"
start_sim lone --address 127.0.165.20 --settings "$work/lone.txt"
lone_pid=${pids[-1]}

run first 0 inventory --range 127.0.165.0/27 --timeout 300
expect_count "seven rows" first.out $'^[0-9A-F-]{17}\t127\\.0\\.165\\.' 7
[ "$(cut -f1 "$work/first.out" | grep -E '^[0-9A-F-]{17}$' | sort -u | wc -l)" -eq 7 ] || fail "MACs are not distinct"
expect_count "every unit new" first.out '^new: ' 7
expect_count "no shared MAC yet" first.out '^finding: MAC ' 0

# One unit takes another's MAC, two units get one STATIC_IP, and the lone unit goes away.
mac1=$(awk -F'\t' '$2 == "127.0.165.1" { print $1 }' "$work/first.out")
"$veltra" set 127.0.165.2 "MAC=$mac1" >/dev/null
for unit in 127.0.165.3 127.0.165.4; do "$veltra" set "$unit" STATIC_IP=10.0.0.7 >/dev/null; done
kill "$lone_pid"
wait "$lone_pid" 2>/dev/null || true

run second 0 inventory --range 127.0.165.0/27 --timeout 300 -o "$work/inventory.csv"
expect_count "the duplicated MAC" second.out "^finding: MAC $mac1 answers from 127\\.0\\.165\\.1 and 127\\.0\\.165\\.2\$" 1
expect_count "the duplicated STATIC_IP" second.out '^finding: STATIC_IP 10\.0\.0\.7 is configured on 127\.0\.165\.3 \(MAC [0-9A-F-]+\) and 127\.0\.165\.4' 1
expect_count "the gone unit" second.out '^gone: 02-00-00-00-01-45 at 127\.0\.165\.20, offline, last seen ' 1
expect_count "its offline row" second.out $'^02-00-00-00-01-45\t127\\.0\\.165\\.20\toffline\tlast seen ' 1
expect_count "the changed STATIC_IP" second.out '^changed: [0-9A-F-]+ at 127\.0\.165\.3: STATIC_IP 192\.168\.1\.50 → 10\.0\.0\.7$' 1
expect_count "CSV rows, the offline ones too" inventory.csv '^' 9
grep -q '^mac,address,interface,answer,status,last_seen,change,DHCP,' "$work/inventory.csv" || fail "CSV header"

# Two percent and more of the datagrams lost each way: silent addresses are asked again.
start_sim lossy --units 6 --first 127.0.165.33 --lose 0.2 --drop 0.2 --seed 5
run lossy 0 discover --range 127.0.165.32/29 --rounds 6 --timeout 200
expect_count "every lossy unit" lossy.out $'^127\\.0\\.165\\.3[3-8]\t' 6

# A write run killed while it wrote: every command a unit received has its
# audit line, written before it went out; a line for one more at most.
for i in 1 2 3; do start_sim "killed$i" --address "127.0.166.$i" --log "$work/killed$i.log"; done
printf '127.0.166.1\n127.0.166.2\n127.0.166.3\n' >"$work/killed.hosts"
"$veltra" set --hosts "$work/killed.hosts" MAIL_NAME=halfway --jobs 3 >"$work/killed.out" 2>&1 &
killed_pid=$!
for _ in $(seq 1 400); do
  [ "$(cat "$work"/killed?.log | grep -c ' write ' || true)" -ge 14 ] && break
  sleep 0.01
done
kill -KILL "$killed_pid"
wait "$killed_pid" 2>/dev/null || true
# What was sent before the kill reaches the units: each has received all
# its audit lines speak of but one at most (a line is written before its
# command goes out, and the kill can fall between the two).
caught_up() {
  local i received lines
  for i in 1 2 3; do
    received=$(grep -c ' write ' "$work/killed$i.log" || true)
    lines=$(grep -c "\"event\":\"write\",\"host\":\"127.0.166.$i\"" "$VELTRA_DATA_DIR/audit.jsonl" || true)
    [ "$received" -ge $((lines - 1)) ] || return 1
  done
}
wait_until 10 caught_up || true  # the checks below say what is missing
for i in 1 2 3; do
  received=$(grep -c ' write ' "$work/killed$i.log" || true)
  lines=$(grep -c "\"event\":\"write\",\"host\":\"127.0.166.$i\"" "$VELTRA_DATA_DIR/audit.jsonl" || true)
  echo "127.0.166.$i: $received write commands received, $lines audit lines"
  [ "$received" -ge 1 ] && [ "$received" -lt 13 ] || fail "127.0.166.$i: $received commands; the kill did not land mid-run"
  [ "$lines" -ge "$received" ] && [ "$lines" -le $((received + 1)) ] ||
    fail "127.0.166.$i: $lines audit lines for $received commands received"
done
run audit 0 audit --host 127.0.166.1
expect_count "the killed run's lines, whole" audit.err 'not audit lines' 0

fail_on_sanitizer_reports
exit $status

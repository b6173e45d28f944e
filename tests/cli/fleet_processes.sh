#!/usr/bin/env bash
# The tool and the simulated unit as the operator runs them: one veltra-sim
# process serving 32 units on 127.0.89.1-32, a second one playing a silent
# unit on 127.0.89.40, and veltra reading, writing, uploading and being
# stopped with Ctrl-C, each unit from its own worker thread. Any sanitizer
# report from either program fails the test, so a sanitizer build of both
# turns this into a race and memory check of whole fleet runs.
set -euo pipefail
veltra=$1
sim_bin=$2

source "$(dirname "$0")/../support/process_test.sh"
# The audit log of these runs stays with them.
export VELTRA_DATA_DIR=$work/data

units=32
: >"$work/hosts"
for i in $(seq 1 $units); do echo "127.0.89.$i" >>"$work/hosts"; done

"$sim_bin" --units $units --first 127.0.89.1 --log "$work/units.log" 2>"$work/sim.err" &
pids+=($!)
"$sim_bin" --address 127.0.89.40 --silent 2>"$work/silent.err" &
pids+=($!)
# Both are up once they name their last address (bounded wait).
for _ in $(seq 1 200); do
  grep -q "127.0.89.$units:" "$work/sim.err" && grep -q "listening" "$work/silent.err" && break
  sleep 0.05
done

# Reads: every unit answers but the silent one.
(cat "$work/hosts"; echo 127.0.89.40) >"$work/hosts+silent"
run get 1 get --hosts "$work/hosts+silent" --json --timeout 1000 --retries 0
expect_count get get.out '"status":"ok"' $units
expect_count get get.out '"host":"127.0.89.40".*"status":"silent"' 1

# A verified write of the whole fleet at once.
run set 0 set --hosts "$work/hosts" MAIL_SMTP=fleet.example NTP_STATIC=on --verify --timeout 1000
expect_count set set.out 'read back: all settings match' $units

# The same web file to every unit.
head -c 10000 /dev/urandom >"$work/site.wsf"
run upload 0 upload --hosts "$work/hosts" --wsf "$work/site.wsf" --timeout 1000
expect_count upload upload.out 'File successfully transmited\.' $units

# A write set stopped with Ctrl-C once the first write commands have arrived:
# eight units are part-written and say so, the others are never started.
writes_before=$(grep -c " write " "$work/units.log" || true)
"$veltra" set --hosts "$work/hosts" MAIL_SMTP=stopped.example --jobs 8 --timeout 1000 \
  >"$work/stop.out" 2>"$work/stop.err" &
stopped_pid=$!
for _ in $(seq 1 400); do
  [ "$(grep -c " write " "$work/units.log" || true)" -gt "$writes_before" ] && break
  sleep 0.025
done
kill -INT "$stopped_pid"
code=0
wait "$stopped_pid" || code=$?
echo "--- veltra set ... stopped with SIGINT (exit $code)"
tail -n 3 "$work/stop.err"
[ "$code" -eq 130 ] || fail "stop: exit $code, expected 130"
grep -q "stopping: no new exchange starts" "$work/stop.err" || fail "stop: the signal was not handled by the tool"
expect_count stop stop.out 'write commands sent' 0
grep -qE "stopped after [0-9]+ of 13 write commands" "$work/stop.err" || fail "stop: no part-written unit reported"
grep -qE "^veltra: [0-9]+ units stopped before they started$" "$work/stop.err" || fail "stop: the units never started are not told in one line"

# An orderly stop of the units, so that their reports at exit are seen too.
for p in "${pids[@]}"; do
  code=0
  kill -TERM "$p"
  wait "$p" || code=$?
  [ "$code" -eq 0 ] || fail "veltra-sim $p: exit $code"
done
pids=()

fail_on_sanitizer_reports
exit $status

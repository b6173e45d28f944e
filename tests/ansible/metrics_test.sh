#!/usr/bin/env bash
# veltra inventory --metrics as the node exporter's textfile collector meets
# it, against veltra-sim units on 127.0.234.x: the file read by Prometheus's
# own client parser says what answered and what went offline, and while
# inventories rewrite it again and again a reader only ever finds it whole.
# Any sanitizer report fails the test.
set -euo pipefail
veltra=$(realpath "$1")
sim_bin=$(realpath "$2")
/usr/bin/python3 -c 'import prometheus_client.parser' 2>/dev/null ||
  { echo "SKIP: python3-prometheus-client is not installed"; exit 77; }

source "$(dirname "$0")/../support/process_test.sh"
export VELTRA_DATA_DIR=$work/data
mkdir -p "$work/textfile"
metrics=$work/textfile/veltra.prom

# Forty units and one that goes away, so that the file is long enough for a
# torn write to show.
start_sim group --units 40 --first 127.0.234.1
printf 'MAC=02-00-00-00-04-50\nSTATIC_IP=127.0.234.50\nDHCP=0\nGATEWAY=127.0.234.254\n' >"$work/lone.txt"
start_sim lone --address 127.0.234.50 --settings "$work/lone.txt"
lone_pid=${pids[-1]}
inventory=(inventory --range 127.0.234.0/26 --timeout 300 --metrics "$metrics")

run first 0 "${inventory[@]}"
kill "$lone_pid"
wait "$lone_pid" 2>/dev/null || true
run second 0 "${inventory[@]}"

/usr/bin/python3 - "$metrics" <<'PY' || fail "the metrics of the second run"
import sys
from prometheus_client.parser import text_string_to_metric_families
samples = {}
for family in text_string_to_metric_families(open(sys.argv[1]).read()):
    for s in family.samples:
        samples[(s.name, tuple(sorted(s.labels.items())))] = s.value
def value(name, **labels):
    return samples.get((name, tuple(sorted(labels.items()))))
lone = dict(mac="02-00-00-00-04-50", address="127.0.234.50")
checks = [
    ("answering", value("veltra_inventory_units_answering"), 40),
    ("read in full", value("veltra_inventory_units_read_in_full"), 40),
    ("offline", value("veltra_inventory_units_offline"), 1),
    # The forty share the simulated units' STATIC_IP and answer outside its subnet.
    ("shared STATIC_IP findings", value("veltra_inventory_findings", kind="shared-static-ip"), 1),
    ("outside-subnet findings", value("veltra_inventory_findings", kind="outside-subnet"), 40),
    ("shared MAC findings", value("veltra_inventory_findings", kind="shared-mac"), 0),
    ("the first unit up", value("veltra_unit_up", mac="00-1A-2B-3C-4D-5E", address="127.0.234.1"), 1),
    ("the first unit's findings", value("veltra_unit_findings", mac="00-1A-2B-3C-4D-5E", address="127.0.234.1"), 2),
    ("the gone unit down", value("veltra_unit_up", **lone), 0),
]
bad = [c for c in checks if c[1] != c[2]]
run = value("veltra_inventory_run_timestamp_seconds")
seen = value("veltra_unit_last_seen_timestamp_seconds", **lone)
if not (seen and run and run - 300 < seen < run):
    bad.append(("the gone unit last seen before this run", seen, run))
for what, got, want in bad:
    print("  %s: %s, expected %s" % (what, got, want))
sys.exit(1 if bad else 0)
PY

# A reader parses the file as fast as it can while inventories replace it.
# Each write is a new file renamed into place: another inode than the file
# it replaced (made while that one still stood), and nothing left beside it.
/usr/bin/python3 - "$metrics" "$work/done" >"$work/reader.out" 2>&1 <<'PY' &
import os, sys, time
from prometheus_client.parser import text_string_to_metric_families
path, done = sys.argv[1], sys.argv[2]
reads = torn = 0
deadline = time.monotonic() + 120
while not os.path.exists(done) and time.monotonic() < deadline:
    with open(path) as f:
        text = f.read()
    reads += 1
    try:
        names = {family.name for family in text_string_to_metric_families(text)}
        whole = text.endswith("\n") and "veltra_unit_findings" in names and text.count("veltra_unit_up{") == 41
    except ValueError:
        whole = False
    if not whole:
        torn += 1
print("%d reads, %d torn" % (reads, torn))
sys.exit(1 if torn or reads < 10 else 0)
PY
reader=$!
inode=$(stat -c %i "$metrics")
for i in $(seq 1 12); do
  "$veltra" "${inventory[@]}" --no-remember >/dev/null 2>"$work/again$i.err" || fail "run $i: $(tail -n 1 "$work/again$i.err")"
  before=$inode
  inode=$(stat -c %i "$metrics")
  [ "$inode" != "$before" ] || fail "run $i wrote into the file in place (inode $inode)"
done
touch "$work/done"
wait "$reader" || fail "the reader met a file that was not whole: $(cat "$work/reader.out")"
echo "reader: $(cat "$work/reader.out")"
[ "$(ls -A "$work/textfile")" = "veltra.prom" ] || fail "left beside the file: $(ls -A "$work/textfile")"

fail_on_sanitizer_reports
exit $status

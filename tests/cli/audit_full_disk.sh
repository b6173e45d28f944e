#!/usr/bin/env bash
# The audit log on a full disk, as an operator meets it: veltra against
# veltra-sim processes on 127.0.183.1 and .2, the data folder on a tmpfs of
# one page in a mount namespace of the test's own (as root), or else under a
# file size limit. The run stops with the system's reason; once there is room
# again, the line the full disk cut short is ended before the next one, so
# every write command that went out has its line. Any sanitizer report fails
# the test.
set -euo pipefail
veltra=$1
sim_bin=$2

# Root re-runs this script in a mount namespace of its own, where a tmpfs
# mounted over the data folder is seen by nobody else and goes with it.
if [ -z "${VELTRA_TEST_MOUNT_NS:-}" ] && [ "$(id -u)" -eq 0 ] &&
    unshare --mount --propagation private true 2>/dev/null; then
  exec unshare --mount --propagation private env VELTRA_TEST_MOUNT_NS=1 "$0" "$@"
fi

source "$(dirname "$0")/../support/process_test.sh"
data=$work/data
mkdir -p "$data"
export VELTRA_DATA_DIR=$data

if [ -n "${VELTRA_TEST_MOUNT_NS:-}" ] && mount -t tmpfs -o size=4k veltra-full "$data" 2>/dev/null; then
  how="a tmpfs of 4 KiB"
  trap 'umount "$data"; cleanup' EXIT
  full_reason="No space left on device"
  full() { "$@"; }
  make_room() { mount -o remount,size=1m "$data"; }
else
  # bash counts the limit in KiB; a write past it fails (SIGXFSZ ignored).
  how="a file size limit of 4 KiB"
  full_reason="File too large"
  full() { (trap '' XFSZ; ulimit -f 4; "$@"); }
  make_room() { :; }
fi
echo "--- the disk is full at $how"

for i in 1 2; do
  "$sim_bin" --address "127.0.183.$i" --log "$work/unit$i.log" 2>"$work/sim$i.err" &
  pids+=($!)
done
for _ in $(seq 1 200); do
  grep -qs listening "$work/unit1.log" && grep -qs listening "$work/unit2.log" && break
  sleep 0.05
done
received() { grep -c ' write ' "$work/unit$1.log" || true; }

code=0
full "$veltra" set 127.0.183.1 127.0.183.2 MAIL_NAME=filled --jobs 1 >"$work/full.out" 2>"$work/full.err" || code=$?
echo "--- veltra set on the full disk (exit $code)"
cat "$work/full.err"
[ "$code" -ne 0 ] || fail "the full disk went unnoticed"
grep -q "cannot write the audit log .*: $full_reason" "$work/full.err" || fail "not the system's reason: $full_reason"
grep -q "Unknown error" "$work/full.err" && fail "an unknown error instead of the system's reason"
first=$(received 2)
[ "$first" -ge 1 ] && [ "$first" -lt 13 ] || fail "127.0.183.2 received $first write commands; the disk did not fill mid-unit"
cut_short=0
[ -n "$(tail -c 1 "$data/audit.jsonl")" ] && cut_short=1
echo "127.0.183.2: $first write commands before the disk filled; a line cut short: $cut_short"

make_room
run room 0 set 127.0.183.2 DHCP=on
run audit 0 audit --host 127.0.183.2
total=$(received 2)
expect_count "every write command that reached 127.0.183.2" audit.out $'\t127\\.0\\.183\\.2\t' "$total"
if [ "$cut_short" -eq 1 ]; then
  expect_count "the line cut short, in the right number" audit.err '^veltra: 1 line is not an audit line and was passed over$' 1
fi
[ -z "$(tail -c 1 "$data/audit.jsonl")" ] || fail "the log does not end a line"

fail_on_sanitizer_reports
exit $status

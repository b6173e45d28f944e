#!/usr/bin/env bash
# Units that change places, veltra against veltra-sim processes on
# 127.0.174.x to 127.0.176.x: a unit named by its MAC is refused wherever
# another unit answers in its place, and the unit that answers gets nothing
# (its own log shows it); successive addresses never hand out an address that
# was given before; an inventory that is stopped or cannot write its report
# leaves the earlier report and the remembered inventory as they were.
set -euo pipefail
veltra=$1
sim_bin=$2

source "$(dirname "$0")/../support/process_test.sh"
export VELTRA_DATA_DIR=$work/data

declare -A sim_pid
start_sim() {  # start_sim NAME ARGS...: started with its log in NAME.log, up once it says so
  local name=$1; shift
  "$sim_bin" "$@" --log "$work/$name.log" 2>"$work/$name.err" &
  sim_pid[$name]=$!
  pids+=($!)
  for _ in $(seq 1 200); do
    grep -q "listening" "$work/$name.log" 2>/dev/null && return 0
    sleep 0.05
  done
  fail "$name did not start"
}
stop_sim() {
  kill "${sim_pid[$1]}"
  wait "${sim_pid[$1]}" 2>/dev/null || true
}
unit() {  # unit NAME ADDRESS MAC [KEY=VALUE...]: a unit with its own MAC
  local name=$1 address=$2; shift 2
  printf 'MAC=%s\n' "$@" | sed '2,$s/^MAC=//' >"$work/$name.txt"
  start_sim "$name" --address "$address" --settings "$work/$name.txt"
}
expect_in() {  # expect_in WHAT FILE TEXT: the text stands in $work/FILE
  grep -qF -- "$3" "$work/$2" || { fail "$1: '$3' not in $2:"; cat "$work/$2"; }
}
nothing_sent_to() {  # nothing_sent_to NAME: its log shows no write and no upload
  if grep -qE ' write |NEWSYSTEM|SYSBLOCK' "$work/$1.log"; then
    fail "$1 received writes or an upload:"
    grep -E ' write |NEWSYSTEM|SYSBLOCK' "$work/$1.log" | head -5
  fi
}

R=02-00-00-01-74-01
S=02-00-00-01-74-99
X=02-00-00-01-74-02
Y=02-00-00-01-74-03
unit r 127.0.174.1 "$R"
unit x 127.0.174.2 "$X"
unit y 127.0.174.3 "$Y"
run first 0 inventory --range 127.0.174.1-127.0.174.3 --timeout 300
printf 'firmware' >"$work/fw.bin"

# R is replaced by S at its address.
stop_sim r
unit s 127.0.174.1 "$S"
refusal="a different unit answers at 127.0.174.1 (MAC $S, not $R)"
run get 1 get 127.0.174.1 "$R"
expect_in "get" get.err "$refusal; nothing shown"
expect_count "none of S's settings shown as R's" get.out 'HOSTNAME=' 0
run get_by_mac 1 get "$R"
expect_in "get by MAC alone" get_by_mac.err "$refusal; nothing shown"
run set 1 set 127.0.174.1 "$R" NTP=off
expect_in "set" set.err "$refusal; nothing written"
run export 1 export 127.0.174.1 "$R"
expect_in "export" export.err "$refusal; nothing exported"
run upload 1 upload 127.0.174.1 "$R" --system "$work/fw.bin"
expect_in "upload" upload.err "$refusal; nothing uploaded"
run upload_json 1 upload "$R" --system "$work/fw.bin" --json
expect_in "upload as JSON, with the MAC that answered" upload_json.out "\"mac\":\"$S\""
nothing_sent_to s
run unknown 6 get 02-00-00-01-74-aa
expect_in "a MAC nobody has" unknown.err "no unit with this MAC in the remembered inventory"

# A re-run file names each unit with its MAC, so a re-run is refused too.
printf '127.0.174.1 %s\n127.0.174.2 %s\n' "$R" "$X" >"$work/two.txt"
run listed 1 set --hosts "$work/two.txt" NTP_SERVER=10.0.0.9 --failed-hosts "$work/failed.txt"
expect_count "the re-run file: R with its MAC" failed.txt "^127\\.0\\.174\\.1 $R\$" 1
expect_count "the re-run file: nothing else" failed.txt '^127' 1
run rerun 1 set --hosts "$work/failed.txt" NTP_SERVER=10.0.0.9
expect_in "the re-run" rerun.err "$refusal; nothing written"
nothing_sent_to s
run x_now 0 get 127.0.174.2 "$X"
expect_in "X, written by the first run" x_now.out "NTP_SERVER=10.0.0.9"

# X and Y swap addresses: each is refused where the other now answers, and
# found again by its MAC once an inventory has seen where it went.
stop_sim x
stop_sim y
unit y2 127.0.174.2 "$Y"
unit x2 127.0.174.3 "$X"
run swapped 1 set 127.0.174.2 "$X" 127.0.174.3 "$Y" NTP=off
expect_in "X's place" swapped.err "a different unit answers at 127.0.174.2 (MAC $Y, not $X)"
expect_in "Y's place" swapped.err "a different unit answers at 127.0.174.3 (MAC $X, not $Y)"
nothing_sent_to x2
nothing_sent_to y2
run again 0 inventory --range 127.0.174.1-127.0.174.3 --timeout 300
run found 0 get "$X"
expect_in "X by its MAC, at its new address" found.out "MAC=$X"

# Successive addresses. Units on 127.0.175.0/24 with the gateway .1; two of
# four are silent at first.
subnet=(GATEWAY=127.0.175.1 NETMASK=255.255.255.0)
unit a 127.0.175.21 02-00-00-01-75-21 "${subnet[@]}"
unit b 127.0.175.22 02-00-00-01-75-22 "${subnet[@]}"
start_sim c_silent --address 127.0.175.23 --silent
start_sim d_silent --address 127.0.175.24 --silent
printf '127.0.175.21\n127.0.175.22\n' >"$work/ab.txt"
run gateway 6 set --hosts "$work/ab.txt" STATIC_IP=127.0.175.1+
expect_in "the gateway" gateway.err "127.0.175.21: STATIC_IP 127.0.175.1 is its GATEWAY"
nothing_sent_to a
printf '127.0.175.21\n127.0.175.23\n127.0.175.24\n127.0.175.22\n' >"$work/four.txt"
run series 1 set --hosts "$work/four.txt" STATIC_IP=127.0.175.160+ DHCP=off --failed-hosts "$work/failed2.txt"
expect_count "the silent ones to do again" failed2.txt '^127\.0\.175\.2[34]$' 2
stop_sim c_silent
stop_sim d_silent
unit c 127.0.175.23 02-00-00-01-75-23 "${subnet[@]}"
unit d 127.0.175.24 02-00-00-01-75-24 "${subnet[@]}"
run series_again 6 set --hosts "$work/failed2.txt" STATIC_IP=127.0.175.160+ DHCP=off
expect_in "an address given before" series_again.err "127.0.175.23: STATIC_IP 127.0.175.160 is held by"
expect_in "named by its MAC" series_again.err "02-00-00-01-75-21"
expect_in "nothing written" series_again.err "refused; nothing written"
nothing_sent_to c
nothing_sent_to d

# Inventories that must not replace what they cannot stand for.
for i in 1 2 3; do unit "i$i" "127.0.176.$i" "02-00-00-01-76-0$i"; done
run good 0 inventory --range 127.0.176.1-127.0.176.3 --timeout 300 -o "$work/prev.csv"
cp "$work/prev.csv" "$work/prev.before"
cp "$VELTRA_DATA_DIR/inventory.json" "$work/remembered.before"
lines_before=$(wc -l <"$work/i3.log")
run no_folder 5 inventory --range 127.0.176.0/24 -o "$work/missing/r.csv"
expect_in "a report that cannot be written" no_folder.err "nothing was asked"
cmp -s "$VELTRA_DATA_DIR/inventory.json" "$work/remembered.before" || fail "a refused -o moved the remembered inventory"
[ "$(wc -l <"$work/i3.log")" -eq "$lines_before" ] || fail "a refused -o still asked the units"
for signal in TERM INT; do
  "$veltra" inventory --range 127.0.176.0/22 -o "$work/prev.csv" >"$work/stopped.out" 2>"$work/stopped.err" &
  tool=$!
  # Stopped once the last unit has answered, long before the sweep of 1022 addresses is over.
  for _ in $(seq 1 300); do
    [ "$(wc -l <"$work/i3.log")" -gt "$lines_before" ] && break
    sleep 0.02
  done
  kill -"$signal" "$tool"
  code=0
  wait "$tool" || code=$?
  lines_before=$(wc -l <"$work/i3.log")
  echo "--- veltra inventory --range 127.0.176.0/22 -o prev.csv, SIG$signal once the units answered (exit $code)"
  tail -n 2 "$work/stopped.err"
  expected=$([ "$signal" = TERM ] && echo 143 || echo 130)
  [ "$code" -eq "$expected" ] || fail "SIG$signal: exit $code, expected $expected"
  expect_in "SIG$signal: said" stopped.err "no report written to $work/prev.csv"
  expect_count "SIG$signal: nobody called gone" stopped.out '^gone: ' 0
  cmp -s "$work/prev.csv" "$work/prev.before" || fail "SIG$signal: the earlier report was replaced"
  cmp -s "$VELTRA_DATA_DIR/inventory.json" "$work/remembered.before" || fail "SIG$signal: the remembered inventory moved"
done

fail_on_sanitizer_reports
exit $status

#!/usr/bin/env bash
# Broadcast discovery in a throw-away test network of namespaces: the host has
# two adapters, eth0 on a bridge with three units and eth1 on a second bridge
# with one more. Exit 77 = skipped.
set -euo pipefail
veltra=$1
sim_bin=$2

source "$(dirname "$0")/../support/netns.sh"

netns_begin "vd$$"
tag=$NETNS_TAG
work=$NETNS_WORK
netns_bridge br0
netns_bridge br1
netns_add h
netns_plug "${tag}h" eth0 br0 10.214.1.1/24
netns_plug "${tag}h" eth1 br1 10.214.2.1/24
n=0
for unit in u1:br0:10.214.1.11 u2:br0:10.214.1.12 u3:br0:10.214.1.13 u4:br1:10.214.2.14; do
  IFS=: read -r name bridge address <<<"$unit"
  n=$((n + 1))
  netns_add "$name"
  netns_plug "${tag}${name}" eth0 "$bridge" "$address/24"
  netns_spawn ip netns exec "${tag}${name}" "$sim_bin" --address 0.0.0.0 --port 33334 --query-payload "unit $n" \
    --delay $((n * 40)) --log "$work/$name.log"
done
netns_settle
# A unit is ready once its log says it listens; a sanitizer build under load
# can take longer than any fixed pause to get there.
for name in u1 u2 u3 u4; do
  for _ in $(seq 100); do
    grep -qs "listening on" "$work/$name.log" && break
    sleep 0.1
  done
done

status=0
run() {  # run NAME ARGS...: the tool inside the host namespace
  local name=$1; shift
  ip netns exec "${tag}h" "$veltra" discover "$@" --timeout 600 >"$work/$name.out" 2>"$work/$name.err" || true
  echo "--- discover $*"; cat "$work/$name.out" "$work/$name.err"
}
expect() {  # expect NAME PATTERN
  if ! grep -qE "$2" "$work/$1.out"; then echo "FAIL: $1: no line matching $2"; status=1; fi
}
expect_not() {
  if grep -qE "$2" "$work/$1.out"; then echo "FAIL: $1: unexpected line matching $2"; status=1; fi
}

# Every adapter's directed broadcast: all four units, each once, on its adapter.
run all
for i in 1 2 3; do expect all "^10\.214\.1\.1$i	33334	eth0	unit $i$"; done
expect all "^10\.214\.2\.14	33334	eth1	unit 4$"
if [ "$(wc -l <"$work/all.out")" -ne 4 ]; then echo "FAIL: all: expected four lines"; status=1; fi

# One adapter only: the units behind the other one never hear the query.
run eth0 --interface eth0 --json
for i in 1 2 3; do expect eth0 "\"address\":\"10\.214\.1\.1$i\""; done
expect_not eth0 "10\.214\.2\.14"
if [ "$(grep -c UNIT_QUERY "$work/u4.log")" -ne 1 ]; then echo "FAIL: unit 4 heard the eth0-only query"; status=1; fi

# An explicit broadcast address.
run explicit --broadcast 10.214.2.255
expect explicit "^10\.214\.2\.14	"
expect_not explicit "10\.214\.1\."
exit $status

#!/usr/bin/env bash
# Broadcast discovery in a throw-away test network of namespaces: the host has
# two adapters, eth0 on a bridge with three units and eth1 on a second bridge
# with one more. Every broadcast stays inside these namespaces; all of them
# are removed again on exit. Exit 77 = skipped.
set -euo pipefail
veltra=$1
sim_bin=$2

if [ "$(id -u)" -ne 0 ]; then echo "skipped: creating network namespaces needs root"; exit 77; fi
if ! command -v ip >/dev/null; then echo "skipped: iproute2 (ip) is not installed"; exit 77; fi
tag=vd$$
if ! ip netns add "${tag}br" 2>/dev/null; then echo "skipped: cannot create network namespaces here"; exit 77; fi

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  for ns in "${tag}br" "${tag}h" "${tag}u1" "${tag}u2" "${tag}u3" "${tag}u4"; do ip netns del "$ns" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

ip -n "${tag}br" link set lo up
for br in br0 br1; do
  ip -n "${tag}br" link add "$br" type bridge
  ip -n "${tag}br" link set "$br" up
done
ip netns add "${tag}h"
ip -n "${tag}h" link set lo up

# plug NS IFNAME BRIDGE ADDRESS/PREFIX
plug() {
  local ns=$1 ifname=$2 bridge=$3 address=$4 a="${tag}${RANDOM}a" b="${tag}${RANDOM}b"
  ip link add "$a" type veth peer name "$b"
  ip link set "$a" netns "$ns"
  ip link set "$b" netns "${tag}br"
  ip -n "${tag}br" link set "$b" master "$bridge" up
  ip -n "$ns" link set "$a" name "$ifname"
  ip -n "$ns" addr add "$address" brd + dev "$ifname"
  ip -n "$ns" link set "$ifname" up
}
plug "${tag}h" eth0 br0 10.214.1.1/24
plug "${tag}h" eth1 br1 10.214.2.1/24
n=0
for unit in u1:br0:10.214.1.11 u2:br0:10.214.1.12 u3:br0:10.214.1.13 u4:br1:10.214.2.14; do
  IFS=: read -r name bridge address <<<"$unit"
  n=$((n + 1))
  ip netns add "${tag}${name}"
  ip -n "${tag}${name}" link set lo up
  plug "${tag}${name}" eth0 "$bridge" "$address/24"
  ip netns exec "${tag}${name}" "$sim_bin" --address 0.0.0.0 --port 33334 --query-payload "unit $n" \
    --delay $((n * 40)) --log "$work/$name.log" &
  pids+=($!)
done
sleep 0.5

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

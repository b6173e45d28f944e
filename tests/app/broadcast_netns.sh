#!/usr/bin/env bash
# Broadcast discovery in a throw-away test network: a bridge joins one host
# running the main window and two simulated units, each in its own network
# namespace. Everything is removed again on exit. Exit 77 = skipped.
set -euo pipefail
test_bin=$1
sim_bin=$2

if [ "$(id -u)" -ne 0 ]; then echo "skipped: creating network namespaces needs root"; exit 77; fi
if ! command -v ip >/dev/null; then echo "skipped: iproute2 (ip) is not installed"; exit 77; fi
tag=vt$$
if ! ip netns add "${tag}br" 2>/dev/null; then echo "skipped: cannot create network namespaces here"; exit 77; fi

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  for ns in "${tag}br" "${tag}h" "${tag}u1" "${tag}u2"; do ip netns del "$ns" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

ip -n "${tag}br" link add br0 type bridge
ip -n "${tag}br" link set br0 up
ip -n "${tag}br" link set lo up
i=0
for host in h u1 u2; do
  i=$((i + 1))
  ns="${tag}${host}"
  ip netns add "$ns"
  ip link add "${tag}${host}a" type veth peer name "${tag}${host}b"
  ip link set "${tag}${host}a" netns "$ns"
  ip link set "${tag}${host}b" netns "${tag}br"
  ip -n "${tag}br" link set "${tag}${host}b" master br0 up
  ip -n "$ns" link set lo up
  ip -n "$ns" link set "${tag}${host}a" name eth0
  ip -n "$ns" addr add "10.213.0.$((10 + i))/24" dev eth0
  ip -n "$ns" link set eth0 up
  # The limited broadcast needs a route; inside the namespace it can only reach the bridge.
  ip -n "$ns" route add default dev eth0
done

# Unit 1 answers at once, unit 2 a little later: the window must list unit 1 only.
ip netns exec "${tag}u1" "$sim_bin" --address 0.0.0.0 --port 33334 --query-payload "unit one" --log "$work/u1.log" &
pids+=($!)
ip netns exec "${tag}u2" "$sim_bin" --address 0.0.0.0 --port 33334 --query-payload "unit two" --delay 300 --log "$work/u2.log" &
pids+=($!)
sleep 0.5

status=0
ip netns exec "${tag}h" env VELTRA_NETNS_NAME="${tag}h" VELTRA_NETNS_FIRST_UNIT=10.213.0.12 QT_QPA_PLATFORM=offscreen \
  "$test_bin" --gtest_filter='MainWindowTest.BroadcastListsOnlyTheFirstUnitThatAnswered' >"$work/test.out" 2>&1 || status=$?
cat "$work/test.out"
if ! grep -q '^\[  PASSED  \] 1 test' "$work/test.out"; then echo "the broadcast test did not pass"; status=1; fi

# Both units must have heard the one broadcast query.
for u in u1 u2; do
  if ! grep -q "UNIT_QUERY" "$work/$u.log"; then echo "unit $u did not receive the broadcast"; cat "$work/$u.log"; status=1; fi
done
exit $status

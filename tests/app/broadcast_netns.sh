#!/usr/bin/env bash
# Broadcast discovery in a throw-away test network: a bridge joins one host
# running the main window and two simulated units, each in its own network
# namespace. Exit 77 = skipped.
set -euo pipefail
test_bin=$1
sim_bin=$2
source "$(dirname "$0")/../support/netns.sh"
source "$(dirname "$0")/../support/wait.sh"

netns_begin "vt$$"
tag=$NETNS_TAG
work=$NETNS_WORK
netns_bridge br0
i=0
for host in h u1 u2; do
  i=$((i + 1))
  netns_add "$host"
  netns_plug "${tag}${host}" eth0 br0 "10.213.0.$((10 + i))/24"
  # The limited broadcast needs a route; inside the namespace it can only reach the bridge.
  ip -n "${tag}${host}" route add default dev eth0
done

# Unit 1 answers at once, unit 2 a little later: the window must list unit 1 only.
netns_spawn ip netns exec "${tag}u1" "$sim_bin" --address 0.0.0.0 --port 33334 --query-payload "unit one" --log "$work/u1.log"
netns_spawn ip netns exec "${tag}u2" "$sim_bin" --address 0.0.0.0 --port 33334 --query-payload "unit two" --delay 300 --log "$work/u2.log"
both_listening() { grep -qs listening "$work/u1.log" && grep -qs listening "$work/u2.log"; }
wait_until 10 both_listening || { echo "the units did not start"; exit 1; }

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

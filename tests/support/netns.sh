# Sourced by the broadcast tests: a throw-away test network of Linux network
# namespaces joined by bridges. Every broadcast a test sends stays inside it,
# and everything is removed again when the test exits. Exit 77 = skipped.
#
#   netns_begin TAG         skip unless namespaces can be made; TAG prefixes every name
#   netns_add NAME          a host namespace "${TAG}NAME" with loopback up
#   netns_bridge BRIDGE     a bridge in the bridge namespace "${TAG}br"
#   netns_plug NS IFNAME BRIDGE ADDRESS/PREFIX
#                           a veth from NS (named IFNAME there) to BRIDGE,
#                           returning once the link runs (at most 5 s)
#   netns_spawn CMD...      run CMD in the background; stopped at exit
#   netns_settle            wait until every plugged veth has its carrier
# NETNS_WORK is a scratch folder removed at exit.

netns_begin() {
  NETNS_TAG=$1
  if [ "$(id -u)" -ne 0 ]; then echo "skipped: creating network namespaces needs root"; exit 77; fi
  if ! command -v ip >/dev/null; then echo "skipped: iproute2 (ip) is not installed"; exit 77; fi
  if ! ip netns add "${NETNS_TAG}br" 2>/dev/null; then echo "skipped: cannot create network namespaces here"; exit 77; fi
  NETNS_NAMES=("${NETNS_TAG}br")
  NETNS_PIDS=()
  NETNS_PLUGGED=()
  NETNS_WORK=$(mktemp -d)
  trap netns_cleanup EXIT
  ip -n "${NETNS_TAG}br" link set lo up
}

netns_cleanup() {
  local p ns
  for p in "${NETNS_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  for ns in "${NETNS_NAMES[@]}"; do ip netns del "$ns" 2>/dev/null || true; done
  rm -rf "$NETNS_WORK"
}

netns_add() {
  ip netns add "${NETNS_TAG}$1"
  NETNS_NAMES+=("${NETNS_TAG}$1")
  ip -n "${NETNS_TAG}$1" link set lo up
}

netns_bridge() {
  ip -n "${NETNS_TAG}br" link add "$1" type bridge
  ip -n "${NETNS_TAG}br" link set "$1" up
}

netns_plug() {
  local ns=$1 ifname=$2 bridge=$3 address=$4 a="${NETNS_TAG}${RANDOM}a" b="${NETNS_TAG}${RANDOM}b"
  ip link add "$a" type veth peer name "$b"
  ip link set "$a" netns "$ns"
  ip link set "$b" netns "${NETNS_TAG}br"
  ip -n "${NETNS_TAG}br" link set "$b" master "$bridge" up
  ip -n "$ns" link set "$a" name "$ifname"
  ip -n "$ns" addr add "$address" brd + dev "$ifname"
  ip -n "$ns" link set "$ifname" up
  NETNS_PLUGGED+=("$ns:$ifname")
  # The kernel marks a link running only when its link watch comes round,
  # which can take a second while many links change on the machine; until
  # then a query to "every adapter that is up" leaves this one out.
  local i
  for i in $(seq 50); do
    ip -n "$ns" link show "$ifname" | grep -q NO-CARRIER || return 0
    sleep 0.1
  done
}

# The kernel passes a new link's carrier on up to a second later; until then
# the adapter is not running, and a broadcast does not leave by it.
netns_settle() {
  local plugged _
  for plugged in "${NETNS_PLUGGED[@]}"; do
    for _ in $(seq 50); do
      ip -n "${plugged%%:*}" -br link show "${plugged#*:}" | grep -q ' UP ' && break
      sleep 0.1
    done
  done
}

netns_spawn() {
  "$@" &
  NETNS_PIDS+=($!)
}

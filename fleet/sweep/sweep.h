#pragma once
// Finding units: the presence query to broadcast addresses and named units
// at once, and to every address of ranges one datagram at a time, paced; then
// answers gathered until a wait after the last query. Later rounds ask again
// only the addresses that stayed silent (and send the broadcasts again, as a
// broadcast cannot tell who missed it).
#include <QHostAddress>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fleet/sweep/address_range.h"
#include "link/net/discovery.h"
#include "link/net/udp_client.h"

namespace veltra::fleet {

// Queries per second to a range when not told otherwise. Each address that
// holds no unit makes the sender (or the router before the range) look for
// its link-layer address for about three seconds; 250 a second keeps about
// 750 such lookups open, within the 1024 that a Linux host's neighbour table
// holds by default, so the sweep never pushes out the entries of real units.
inline constexpr int kDefaultRate = 250;

struct SweepPlan {
  std::vector<QHostAddress> broadcasts;  // sent at once, every round
  std::vector<std::uint32_t> named;      // units asked by name or address, at once
  std::vector<AddressRange> ranges;      // paced at rate
  // The IPv4 networks the broadcasts reach (address, prefix length).
  std::vector<std::pair<std::uint32_t, int>> broadcast_networks;
  int rate = kDefaultRate;
  int rounds = 1;
  int wait_ms = 1000;  // after each round's last query

  // Whether an address lies where this plan asks: a named unit, a range, or
  // a network a broadcast reaches.
  bool covers(std::uint32_t address) const;
};

struct SweepReport {
  std::vector<net::Responder> found;   // each unit once, in the order its first answer came
  std::vector<std::uint64_t> queries;  // per round that ran
  std::uint64_t unsent = 0;            // queries the system refused to send
  std::string unsent_reason;           // the last such refusal
};

// Runs the plan over a client the caller owns (broadcast permission set as
// the plan needs). keep_going ends it early; answered reports each unit as
// its first answer comes. Never sends a range query before its time: the
// n-th goes at n/rate seconds after the round's start at the earliest.
SweepReport sweep(net::UdpClient& client, const SweepPlan& plan, const std::function<bool()>& keep_going = {},
                  const std::function<void(const net::Responder&)>& answered = {});

}  // namespace veltra::fleet

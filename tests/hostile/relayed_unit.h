#pragma once
// A simulated unit behind the seeded relay: clients send to the relay's
// address, which passes datagrams on to the unit and back, losing,
// duplicating or delaying them as its faults say.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "link/core/codes.h"
#include "sim/sim_config.h"
#include "sim/sim_unit.h"
#include "tools/relay/udp_relay.h"

namespace relayed {

class RelayedUnit {
 public:
  RelayedUnit(const std::string& relayAddress, const std::string& unitAddress, const veltra::relay::RelayFaults& faults,
              const veltra::sim::Faults& unitFaults = {})
      : unit_(unitConfig(unitAddress, unitFaults)), relay_(relayConfig(relayAddress, unitAddress, faults)) {
    const auto unitStarted = unit_.start();
    EXPECT_TRUE(unitStarted) << unitAddress << ": " << unitStarted.error();
    const auto relayStarted = relay_.start();
    EXPECT_TRUE(relayStarted) << relayAddress << ": " << relayStarted.error();
  }

  veltra::sim::SimUnit& unit() { return unit_; }
  veltra::relay::RelayStats stats() const { return relay_.stats(); }

  // Nothing is on its way: the relay has sent on every datagram it took
  // both ways (copies included, losses not), and the unit has taken every
  // one sent to it and answered each, as it answers every datagram of a
  // load and of an upload.
  bool idle() const {
    const veltra::relay::RelayStats s = relay_.stats();
    const auto passed = [](const veltra::relay::DirectionStats& d) {
      return d.sent == d.received - d.dropped + d.duplicated;
    };
    return passed(s.to_unit) && passed(s.from_unit) && unit_.received().size() == s.to_unit.sent &&
           s.from_unit.received == s.to_unit.sent;
  }

 private:
  static veltra::sim::SimConfig unitConfig(const std::string& address, const veltra::sim::Faults& faults) {
    veltra::sim::SimConfig c;
    c.address = address;
    c.port = veltra::link::kUnitPort;
    c.faults = faults;
    return c;
  }
  static veltra::relay::RelayConfig relayConfig(const std::string& listen, const std::string& unit,
                                                const veltra::relay::RelayFaults& faults) {
    veltra::relay::RelayConfig c;
    c.listen_address = listen;
    c.unit_address = unit;
    c.faults = faults;
    return c;
  }

  veltra::sim::SimUnit unit_;
  veltra::relay::UdpRelay relay_;  // last: stops before the unit
};

// Every acknowledgement comes 3 ms late and some twice, the copy 2 ms after
// the first: after the next block went out (1 ms after the first copy) and
// before that block's own acknowledgement can be back (3 ms after it went).
inline veltra::relay::RelayFaults lateDuplicates(std::uint32_t seed) {
  veltra::relay::RelayFaults f;
  f.from_unit.delay = 1.0;
  f.from_unit.delay_min_ms = f.from_unit.delay_max_ms = 3;
  f.from_unit.duplicate = 0.3;
  f.from_unit.duplicate_gap_ms = 2;
  f.seed = seed;
  return f;
}

// Faults that lose datagrams in one direction only, with a seed under which
// exactly the one numbered `index` (from 0: the announcement or its answer
// first) is lost among the first `span` of that direction.
inline veltra::relay::RelayFaults losingOnly(veltra::relay::Direction direction, int index, int span) {
  veltra::relay::RelayFaults f;
  f.of(direction).drop = 0.05;
  for (std::uint32_t seed = 1; seed < 100000; ++seed) {
    f.seed = seed;
    veltra::relay::FateDecider decider(f);
    bool fits = true;
    for (int i = 0; i < span && fits; ++i) fits = decider.decide(direction).dropped == (i == index);
    if (fits) return f;
  }
  ADD_FAILURE() << "no seed loses only datagram " << index;
  return f;
}

}  // namespace relayed

#pragma once
// Turns the replies the protocol produced into what actually goes out under
// the configured faults: dropped, delayed or with a wrong block number. No
// sockets, so its decisions can be checked on their own.
#include <random>
#include <span>
#include <string>
#include <vector>

#include "link/core/bytes.h"
#include "sim/sim_config.h"
#include "sim/unit_protocol.h"

namespace veltra::sim {

struct PlannedReply {
  link::Bytes bytes;
  int delay_ms = 0;
};

struct FaultPlan {
  std::vector<PlannedReply> replies;
  std::vector<std::string> applied;  // one log text per fault applied
};

class FaultInjector {
 public:
  explicit FaultInjector(const Faults& faults = {}) { setFaults(faults); }

  // Also restarts the drop sequence from the faults' seed.
  void setFaults(const Faults& faults);

  FaultPlan apply(std::span<const std::uint8_t> request, const DatagramNote& note, std::vector<link::Bytes> replies);

  // Whether the next received datagram is lost on the way in (the unit never
  // sees it).
  bool loseIncoming();

 private:
  Faults faults_;
  std::mt19937 rng_;
};

}  // namespace veltra::sim

#pragma once
// Reading the settings of many units at once, for what looks at a whole fleet
// before it acts (an inventory, addresses handed out in order).
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "fleet/run/fleet_run.h"
#include "link/net/settings_exchange.h"

namespace veltra::fleet {

struct UnitReading {
  UnitVerdict verdict;     // ok when every setting was read
  QString address;         // the address it was read from; empty when never reached
  net::SettingsRead read;  // what came (empty when never reached)
  // Another unit than the one expected answered: read holds that unit's
  // settings, and verdict says whose they are (failed).
  bool other_unit = false;
};

// By the index of the targets, each read asked up to attempts times.
std::vector<UnitReading> read_units(const std::vector<UnitTarget>& targets, const RunOptions& options, int attempts,
                                    const RunEvents& events, const std::function<bool()>& external_stop);

}  // namespace veltra::fleet

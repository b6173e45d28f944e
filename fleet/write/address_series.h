#pragma once
// STATIC_IP=A.B.C.D+: successive addresses for the units of a list, in its
// order. Every unit is read and every address checked against what the
// remembered inventory and the audit log know before anything is written;
// veltra set and the fleet window's Apply both go through here.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fleet/run/fleet_run.h"
#include "fleet/run/read_units.h"
#include "fleet/unit/unit_target.h"
#include "fleet/unit/unit_values.h"

namespace veltra::fleet {

struct SeriesCheck {
  std::vector<UnitReading> readings;  // by index of the targets
  std::vector<std::string> refusals;  // empty: every address can be given
  std::vector<std::string> notes;     // what could not be consulted, and so was not checked
  bool stopped = false;               // the stop came while reading: nothing judged
};

// changes: the other changes of each unit (by index), which may move its
// subnet. Reads each unit up to attempts times.
SeriesCheck check_address_series(const std::vector<UnitTarget>& targets, const std::vector<Changes>& changes,
                                 std::uint32_t first, const RunOptions& options, int attempts, const RunEvents& events,
                                 const std::function<bool()>& stop);

// The STATIC_IP change of the unit at this place of the list (the caller has
// checked the series, so the address exists).
Change series_change(std::uint32_t first, std::size_t place);

}  // namespace veltra::fleet

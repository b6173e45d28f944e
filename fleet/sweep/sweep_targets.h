#pragma once
// Filling a sweep plan with the units asked by name or address and the
// adapters whose broadcasts go out, as discover, inventory and the fleet
// window's Find take them.
#include <QString>
#include <string>
#include <vector>

#include "base/result.h"
#include "fleet/sweep/sweep.h"

namespace veltra::fleet {

// Looks every name up (a name lookup may take a while: call it off any
// interface thread) and asks the addresses by name; for the first that
// reaches no unit, "NAME: " and why (an IPv6 address, a name without an IPv4 one).
Result<void> add_named_units(SweepPlan& plan, const std::vector<std::string>& names);

// The directed broadcast of every adapter that is up ("all") or of the one
// named, with the networks they reach; the reason when there is none.
Result<void> add_adapter_broadcasts(SweepPlan& plan, const QString& which);

}  // namespace veltra::fleet

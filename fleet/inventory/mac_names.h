#pragma once
// A unit named by its MAC alone is looked for where the remembered inventory
// last saw it; the address found is then only where to ask, and the MAC is
// still confirmed there like any other.
#include <vector>

#include "base/result.h"
#include "fleet/inventory/inventory.h"
#include "fleet/unit/unit_target.h"

namespace veltra::fleet {

// Every target named by its MAC alone gets the address the remembered
// inventory has for it; the reason naming the first that it cannot place
// (not there, or at several addresses).
Result<std::vector<UnitTarget>> place_by_mac(std::vector<UnitTarget> targets,
                                             const std::vector<InventoryUnit>& remembered);

}  // namespace veltra::fleet

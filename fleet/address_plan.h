#pragma once
// Handing out STATIC_IP addresses one after another, in list order, and the
// reasons an address cannot be had, all found before anything is written.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fleet/inventory.h"
#include "fleet/read_units.h"
#include "fleet/unit_values.h"
#include "link/core/unit_settings.h"

namespace veltra::fleet {

// One unit of the list as read, with this run's other changes applied (a new
// NETMASK or GATEWAY counts).
struct PlannedUnit {
  std::string host;
  bool read = false;          // false: not reached, nothing is judged
  bool subnet_known = false;   // its NETMASK and GATEWAY were read or given
  std::uint32_t answers_from = 0;
  std::optional<link::Mac> mac;
  link::UnitSettings settings;
};

// The unit of the list as read, with this run's other changes over it
// (nothing judged when it was not reached).
PlannedUnit planned_unit(const std::string& host, const UnitReading& reading, const Changes& changes);

// The address for the unit at this place of the list, or nothing past the
// end of the address space.
std::optional<std::uint32_t> address_at(std::uint32_t first, std::size_t place);

// Why each unit's address is refused, naming it: outside its subnet (its
// GATEWAY under its NETMASK, network and broadcast addresses included), held
// by another unit of the list (the address it answers from), or held by a
// unit of the remembered inventory that is not in the list (its answering
// address or its STATIC_IP). Empty when every address can be given.
std::vector<std::string> address_refusals(const std::vector<PlannedUnit>& units, std::uint32_t first,
                                          const std::vector<InventoryUnit>& remembered);

}  // namespace veltra::fleet

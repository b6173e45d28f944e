#pragma once
// Handing out STATIC_IP addresses one after another, in list order, and the
// reasons an address cannot be had, all found before anything is written.
// An address is free only when no unit holds it or was given it, as far as
// anything this program keeps knows: the units of the list as read now, the
// remembered inventory, and the STATIC_IP writes of the audit log.
#include <QJsonObject>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fleet/inventory/inventory.h"
#include "fleet/run/read_units.h"
#include "fleet/unit/unit_values.h"
#include "link/core/unit_settings.h"

namespace veltra::fleet {

// One unit of the list as read, with this run's other changes applied (a new
// NETMASK or GATEWAY counts).
struct PlannedUnit {
  std::string host;
  bool read = false;          // false: not reached (or another unit answered), nothing is judged
  bool subnet_known = false;  // its NETMASK and GATEWAY were read or given
  std::uint32_t answers_from = 0;
  std::optional<link::Mac> mac;
  std::optional<std::uint32_t> static_ip;  // as read, before this run's changes
  link::UnitSettings settings;
};

// The unit of the list as read, with this run's other changes over it
// (nothing judged when it was not reached).
PlannedUnit planned_unit(const std::string& host, const UnitReading& reading, const Changes& changes);

// The address for the unit at this place of the list, or nothing past the
// end of the address space.
std::optional<std::uint32_t> address_at(std::uint32_t first, std::size_t place);

// An address that a unit holds or was given, with whose it is.
struct HeldAddress {
  std::uint32_t address = 0;
  std::optional<std::string> mac;    // the holder's MAC, "00-1A-2B-3C-4D-5E", when known
  std::uint32_t holder_address = 0;  // where the holder answers (without a MAC, it tells units apart)
  std::string how;                   // "held by ..., which answers from it"
};

// Every address the units of the list (their answering address and their
// STATIC_IP), the remembered units that are not in the list, and the latest
// STATIC_IP the audit log gave each MAC hold.
std::vector<HeldAddress> held_addresses(const std::vector<PlannedUnit>& units,
                                        const std::vector<InventoryUnit>& remembered,
                                        const std::vector<QJsonObject>& audit_records);

// Why each unit's address is refused, naming it: outside its subnet (its
// GATEWAY under its NETMASK), the subnet's network or broadcast address, its
// GATEWAY, or held by another unit (see held_addresses). Empty when every
// address can be given.
std::vector<std::string> address_refusals(const std::vector<PlannedUnit>& units, std::uint32_t first,
                                          const std::vector<HeldAddress>& held);

}  // namespace veltra::fleet

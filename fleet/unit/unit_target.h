#pragma once
// A unit a run is to serve: where to find it and, where the caller knows it,
// which unit it must be. A unit is its MAC: an address only says where it
// answered last, and another unit may answer there now (DHCP, a swapped
// board). Every job of a run confirms an expected MAC at the address before
// it shows, writes or uploads anything, and refuses the unit otherwise.
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "link/core/bytes.h"
#include "link/net/settings_exchange.h"

namespace veltra::fleet {

struct UnitTarget {
  std::string host;              // an address or a name; empty: named by its MAC alone
  std::optional<link::Mac> mac;  // the unit expected there; nothing: whichever answers

  bool operator==(const UnitTarget&) const = default;
};

// Targets that expect no unit in particular.
std::vector<UnitTarget> plain_targets(const std::vector<std::string>& hosts);
std::vector<std::string> target_hosts(const std::vector<UnitTarget>& targets);

// As a host list line and messages name it: "127.0.9.5", "127.0.9.5
// 00-1A-2B-3C-4D-5E", or the MAC alone.
std::string target_text(const UnitTarget& target);

// The words of a command line or of one host-list line, in order: a MAC
// right after a host is the unit expected there; a MAC anywhere else names
// a unit by its MAC alone.
std::vector<UnitTarget> targets_from_words(const std::vector<std::string>& words);

// Each target once, in its first order.
std::vector<UnitTarget> unique_targets(const std::vector<UnitTarget>& targets);

// Whether some target is named by its MAC alone (see place_by_mac).
bool names_by_mac_alone(const std::vector<UnitTarget>& targets);

// "a different unit answers at 127.0.10.203 (MAC 00-1A-2B-3C-0B-04, not 00-1A-2B-3C-0B-03)"
std::string other_unit_text(const std::string& address, const link::Mac& found, const link::Mac& expected);

// Whether what was read at the address comes from the unit expected there:
// nothing expected, or the MAC it answered with is that one. The reason,
// naming both MACs, when not (a read without the MAC cannot tell).
Result<void> confirm_unit(const std::optional<link::Mac>& expected, const std::string& address,
                          const net::SettingsRead& read);

}  // namespace veltra::fleet

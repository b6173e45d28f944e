/*
 * Builds, prints and checks a run's targets. Words become hosts with an optional expected MAC, a
 * target's text is the key that drops repeats, and confirm_unit compares the MAC a settings read
 * returned with the one expected.
 */
#include "fleet/unit/unit_target.h"

#include <algorithm>
#include <set>

#include "fleet/unit/unit_values.h"
#include "link/core/hex.h"

namespace veltra::fleet {

std::vector<UnitTarget> plain_targets(const std::vector<std::string>& hosts) {
  std::vector<UnitTarget> out;
  out.reserve(hosts.size());
  for (const auto& h : hosts) out.push_back({h, std::nullopt});
  return out;
}

std::vector<std::string> target_hosts(const std::vector<UnitTarget>& targets) {
  std::vector<std::string> out;
  out.reserve(targets.size());
  for (const auto& t : targets) out.push_back(t.host);
  return out;
}

std::string target_text(const UnitTarget& t) {
  if (!t.mac) return t.host;
  if (t.host.empty()) return link::format_mac(*t.mac);
  return t.host + " " + link::format_mac(*t.mac);
}

std::vector<UnitTarget> targets_from_words(const std::vector<std::string>& words) {
  std::vector<UnitTarget> out;
  bool host_without_mac = false;  // the last target is a host still open for its MAC
  for (const auto& word : words) {
    const auto mac = parse_mac_text(word);
    // Words "a M1 M2 b" give {a, M1}, {"", M2}, {b, none}: a MAC closes only the host just before
    // it, and a second MAC after that names a unit by MAC alone.
    if (mac && host_without_mac) {
      out.back().mac = mac;
      host_without_mac = false;
    } else if (mac) {
      out.push_back({"", mac});
    } else {
      out.push_back({word, std::nullopt});
      host_without_mac = true;
    }
  }
  return out;
}

std::vector<UnitTarget> unique_targets(const std::vector<UnitTarget>& targets) {
  std::vector<UnitTarget> out;
  std::set<std::string> seen;
  for (const auto& t : targets)
    if (seen.insert(target_text(t)).second) out.push_back(t);
  return out;
}

bool names_by_mac_alone(const std::vector<UnitTarget>& targets) {
  return std::any_of(targets.begin(), targets.end(), [](const UnitTarget& t) { return t.host.empty(); });
}

std::string other_unit_text(const std::string& address, const link::Mac& found, const link::Mac& expected) {
  return "a different unit answers at " + address + " (MAC " + link::format_mac(found) + ", not " +
         link::format_mac(expected) + ")";
}

Result<void> confirm_unit(const std::optional<link::Mac>& expected, const std::string& address,
                          const net::SettingsRead& read) {
  // There is nothing to check when no MAC is expected or the read got no reply at all.
  if (!expected || read.silent) return {};
  // A reply that lacked the MAC cannot be matched, so it is refused rather than taken as the
  // expected unit.
  if (std::find(read.missing.begin(), read.missing.end(), link::Code::MAC) != read.missing.end())
    return fail("the unit at " + address + " did not say its MAC, so it cannot be told to be " +
                link::format_mac(*expected));
  if (read.settings.mac != *expected) return fail(other_unit_text(address, read.settings.mac, *expected));
  return {};
}

}  // namespace veltra::fleet

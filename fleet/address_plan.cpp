/*
 * Checks a plan that gives units consecutive STATIC_IP addresses, one per unit in order from
 * first. planned_unit merges each unit's reading with the requested changes into the settings it
 * would end with. address_refusals then gives one text line for each unit whose address overflows,
 * falls outside its subnet or on its network or broadcast address, or is held by another planned
 * unit or by a remembered unit outside the plan. An empty result means nothing is refused.
 */
#include "fleet/address_plan.h"

#include <QHostAddress>
#include <algorithm>

#include "fleet/address_range.h"
#include "link/core/hex.h"

namespace veltra::fleet {
namespace {

std::string dotted(std::uint32_t a) { return QHostAddress(a).toString().toStdString(); }

std::optional<std::uint32_t> parsed(const QString& text) {
  const auto a = link::parse_ipv4(text.toStdString());
  if (!a) return std::nullopt;
  return host_order(*a);
}

int prefix_of(std::uint32_t mask) {
  int n = 0;
  while (n < 32 && (mask & (0x80000000u >> n))) ++n;
  return n;
}

// Whether the address is a host address of the unit's subnet; refused with
// what it is instead.
Result<void> check_in_subnet(const PlannedUnit& u, std::uint32_t a) {
  if (!u.subnet_known) return fail("its NETMASK or GATEWAY could not be read, so its subnet is not known");
  const std::uint32_t mask = host_order(u.settings.netmask);
  // The network is taken from the gateway, not the unit's current address, because the planned
  // address is what is being checked.
  const std::uint32_t network = host_order(u.settings.gateway) & mask;
  const std::string subnet = dotted(network) + "/" + std::to_string(prefix_of(mask)) + " (GATEWAY " +
                             link::format_ipv4(u.settings.gateway) + ", NETMASK " +
                             link::format_ipv4(u.settings.netmask) + ")";
  if ((a & mask) != network) return fail("outside its subnet " + subnet);
  if (prefix_of(mask) <= 30 && (a == network || a == (network | ~mask)))
    return fail("the network or broadcast address of its subnet " + subnet);
  return {};
}

bool same_unit(const InventoryUnit& k, const PlannedUnit& u) {
  // The MAC decides when both sides have one. Otherwise the remembered address is compared with
  // the address the unit answers from.
  if (!k.mac.isEmpty() && u.mac) return k.mac.toStdString() == link::format_mac(*u.mac);
  return parsed(k.address) == u.answers_from;
}

std::string named(const InventoryUnit& k) {
  std::string out = k.address.toStdString();
  if (!k.mac.isEmpty()) out += " (MAC " + k.mac.toStdString() + ")";
  if (!k.online) out += ", offline since " + k.last_seen.toString(Qt::ISODate).toStdString();
  return out;
}

bool given(const Changes& changes, link::Code c) {
  return std::any_of(changes.begin(), changes.end(), [c](const Change& ch) { return ch.info.code == c; });
}

bool holds(const std::vector<link::Code>& codes, link::Code c) {
  return std::find(codes.begin(), codes.end(), c) != codes.end();
}

}  // namespace

PlannedUnit planned_unit(const std::string& host, const UnitReading& r, const Changes& changes) {
  using link::Code;
  PlannedUnit u;
  u.host = host;
  // A unit with no address, or one that stayed silent, is kept but unread. Later checks skip it,
  // apart from the overflow check.
  u.read = !r.address.isEmpty() && !r.read.silent;
  if (!u.read) return u;
  u.answers_from = QHostAddress(r.address).toIPv4Address();
  if (!holds(r.read.missing, Code::MAC)) u.mac = r.read.settings.mac;
  u.settings = r.read.settings;
  apply_changes(u.settings, changes);
  // The subnet counts as known only when NETMASK and GATEWAY were each either read or set by the
  // changes.
  u.subnet_known = (given(changes, Code::NETMASK) || !holds(r.read.missing, Code::NETMASK)) &&
                  (given(changes, Code::GATEWAY) || !holds(r.read.missing, Code::GATEWAY));
  return u;
}

std::optional<std::uint32_t> address_at(std::uint32_t first, std::size_t place) {
  const std::uint64_t a = std::uint64_t{first} + place;
  if (a > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(a);
}

std::vector<std::string> address_refusals(const std::vector<PlannedUnit>& units, std::uint32_t first,
                                          const std::vector<InventoryUnit>& remembered) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const PlannedUnit& u = units[i];
    const auto a = address_at(first, i);
    if (!a) {
      out.push_back(u.host + ": no address follows 255.255.255.255");
      continue;
    }
    if (!u.read) continue;
    const std::string what = u.host + ": STATIC_IP " + dotted(*a) + " ";
    if (const auto inside = check_in_subnet(u, *a); !inside) {
      out.push_back(what + "is " + inside.error());
      continue;
    }
    bool held = false;
    // Only the first other planned unit answering from the address is reported.
    for (std::size_t j = 0; j < units.size() && !held; ++j) {
      if (j == i || !units[j].read || units[j].answers_from != *a) continue;
      out.push_back(what + "is held by " + units[j].host + ", which answers from it");
      held = true;
    }
    for (const InventoryUnit& k : remembered) {
      if (held) break;
      bool listed = false;
      // A remembered unit that matches a read planned unit is skipped: its planned state was
      // already checked in the loop above.
      for (const PlannedUnit& other : units) listed = listed || (other.read && same_unit(k, other));
      if (listed) continue;
      if (parsed(k.address) == *a) {
        out.push_back(what + "is held by " + named(k) + ", which answered from it in the remembered inventory");
        held = true;
      } else if (parsed(k.setting("STATIC_IP")) == *a) {
        out.push_back(what + "is held by " + named(k) + ", whose STATIC_IP it is in the remembered inventory");
        held = true;
      }
    }
  }
  return out;
}

}  // namespace veltra::fleet

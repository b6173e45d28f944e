/*
 * Builds a PlannedUnit from each unit's reading, with the run's other changes applied. It gathers
 * every address already taken from three sources: the read list, the remembered inventory and the
 * audit log's STATIC_IP writes. The unit at place i is then offered first + i, and each refusal
 * comes with a reason. A holder is matched to a unit by MAC when both have one and by answering
 * address otherwise, so a unit's own addresses never count against it. Addresses are kept in host
 * order throughout.
 */
#include "fleet/write/address_plan.h"

#include <QHostAddress>
#include <algorithm>
#include <map>

#include "fleet/unit/unit_addresses.h"
#include "link/core/hex.h"

namespace veltra::fleet {
namespace {

using link::Code;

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

// Whether the address is a host address of the unit's subnet and not its
// gateway; refused with what it is instead.
Result<void> check_in_subnet(const PlannedUnit& u, std::uint32_t a) {
  if (!u.subnet_known) return fail("its NETMASK or GATEWAY could not be read, so its subnet is not known");
  const std::uint32_t mask = host_order(u.settings.netmask);
  const std::uint32_t gateway = host_order(u.settings.gateway);
  const std::uint32_t network = gateway & mask;
  const std::string subnet = dotted(network) + "/" + std::to_string(prefix_of(mask)) + " (GATEWAY " +
                             link::format_ipv4(u.settings.gateway) + ", NETMASK " +
                             link::format_ipv4(u.settings.netmask) + ")";
  if ((a & mask) != network) return fail("outside its subnet " + subnet);
  if (prefix_of(mask) <= 30 && (a == network || a == (network | ~mask)))
    return fail("the network or broadcast address of its subnet " + subnet);
  if (a == gateway) return fail("its GATEWAY");
  return {};
}

std::string mac_text(const std::optional<link::Mac>& mac) { return mac ? " (MAC " + link::format_mac(*mac) + ")" : ""; }

std::string named(const InventoryUnit& k) {
  std::string out = k.address.toStdString();
  if (!k.mac.isEmpty()) out += " (MAC " + k.mac.toStdString() + ")";
  if (!k.online) out += ", offline since " + k.last_seen.toString(Qt::ISODate).toStdString();
  return out;
}

bool same_unit(const InventoryUnit& k, const PlannedUnit& u) {
  // MACs are compared as text, so the inventory's MAC must read as format_mac writes it. Without
  // both MACs, an address that does not parse gives nullopt and never matches.
  if (!k.mac.isEmpty() && u.mac) return k.mac.toStdString() == link::format_mac(*u.mac);
  return parsed(k.address) == u.answers_from;
}

bool holds(const std::vector<Code>& codes, Code c) { return std::find(codes.begin(), codes.end(), c) != codes.end(); }

bool given(const Changes& changes, Code c) {
  return std::any_of(changes.begin(), changes.end(), [c](const Change& ch) { return ch.info.code == c; });
}

// Whether a held address is the planned unit's own.
bool own(const HeldAddress& h, const PlannedUnit& u) {
  // Uses the same rule as same_unit: by MAC text when both are known, otherwise by where the
  // holder answers.
  if (h.mac && u.mac) return *h.mac == link::format_mac(*u.mac);
  return h.holder_address == u.answers_from;
}

// The latest STATIC_IP each MAC was given by a write, as the audit log says.
struct Given {
  std::string address;
  std::string host;
  std::string program;
  std::string time;
};
// Records are taken in order, and a later write for the same MAC overwrites an earlier one, so
// each logged MAC keeps the last write listed.
std::map<std::string, Given> given_static_ips(const std::vector<QJsonObject>& records) {
  std::map<std::string, Given> out;
  for (const QJsonObject& r : records) {
    if (r.value("event").toString() != QLatin1String("write") ||
        r.value("setting").toString() != QLatin1String("STATIC_IP") || !r.value("mac").isString() ||
        !r.value("new").isString())
      continue;
    out[r.value("mac").toString().toStdString()] = {
        r.value("new").toString().toStdString(), r.value("host").toString().toStdString(),
        r.value("program").toString().toStdString(), r.value("time").toString().toStdString()};
  }
  return out;
}

}  // namespace

PlannedUnit planned_unit(const std::string& host, const UnitReading& r, const Changes& changes) {
  PlannedUnit u;
  u.host = host;
  // A unit counts as read only when it has an address, it answered, and the expected unit
  // answered; otherwise only host is set.
  u.read = !r.address.isEmpty() && !r.read.silent && !r.other_unit;
  if (!u.read) return u;
  u.answers_from = QHostAddress(r.address).toIPv4Address();
  // A value missing from the reading stays unset rather than being taken from settings that were
  // not read.
  if (!holds(r.read.missing, Code::MAC)) u.mac = r.read.settings.mac;
  if (!holds(r.read.missing, Code::STATIC_IP)) u.static_ip = host_order(r.read.settings.static_ip);
  u.settings = r.read.settings;
  apply_changes(u.settings, changes);
  // The subnet is known when NETMASK and GATEWAY were each either read or given by this run's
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

std::vector<HeldAddress> held_addresses(const std::vector<PlannedUnit>& units,
                                        const std::vector<InventoryUnit>& remembered,
                                        const std::vector<QJsonObject>& audit_records) {
  std::vector<HeldAddress> out;
  std::vector<std::string> listed_macs;
  for (const PlannedUnit& u : units) {
    if (!u.read) continue;
    const std::optional<std::string> mac = u.mac ? std::optional(link::format_mac(*u.mac)) : std::nullopt;
    if (mac) listed_macs.push_back(*mac);
    const std::string who = "held by " + u.host + mac_text(u.mac);
    // Each read unit holds the address it answers from and, when read, its current STATIC_IP. Both
    // carry its MAC and answering address, so own() excuses them for that unit.
    out.push_back({u.answers_from, mac, u.answers_from, who + ", which answers from it"});
    if (u.static_ip) out.push_back({*u.static_ip, mac, u.answers_from, who + ", whose STATIC_IP it is"});
  }
  const auto listed = [&](const InventoryUnit& k) {
    return std::any_of(units.begin(), units.end(), [&](const PlannedUnit& u) { return u.read && same_unit(k, u); });
  };
  for (const InventoryUnit& k : remembered) {
    // What the list reads now is newer than what was remembered of it.
    if (listed(k)) continue;
    const std::optional<std::string> mac = k.mac.isEmpty() ? std::nullopt : std::optional(k.mac.toStdString());
    const std::uint32_t at = parsed(k.address).value_or(0);
    if (const auto a = parsed(k.address))
      out.push_back({*a, mac, at, "held by " + named(k) + ", which answered from it in the remembered inventory"});
    if (const auto a = parsed(k.setting("STATIC_IP")))
      out.push_back({*a, mac, at, "held by " + named(k) + ", whose STATIC_IP it is in the remembered inventory"});
    if (const auto a = parsed(k.given.value("STATIC_IP").toString()))
      out.push_back(
          {*a, mac, at, "held by " + named(k) + ", which was given it as its STATIC_IP (remembered inventory)"});
  }
  for (const auto& [mac, g] : given_static_ips(audit_records)) {
    // Audit entries for MACs of read units are skipped, since what those units report now stands
    // in for the log. Their holder address is 0.
    if (std::find(listed_macs.begin(), listed_macs.end(), mac) != listed_macs.end()) continue;
    const auto a = link::parse_ipv4(g.address);
    if (!a) continue;
    out.push_back({host_order(*a), mac, 0,
                   "held by the unit with MAC " + mac + ", which " + g.program + " gave it at " + g.time + " (" +
                       g.host + ", in the audit log)"});
  }
  return out;
}

std::vector<std::string> address_refusals(const std::vector<PlannedUnit>& units, std::uint32_t first,
                                          const std::vector<HeldAddress>& held) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const PlannedUnit& u = units[i];
    const auto a = address_at(first, i);
    // An address past the end is refused even for units not read, so the whole series must fit in
    // the address space.
    if (!a) {
      out.push_back(u.host + ": no address follows 255.255.255.255");
      continue;
    }
    if (!u.read) continue;
    const std::string what = u.host + ": STATIC_IP " + dotted(*a) + " ";
    // A subnet refusal replaces the holder check, so each unit gets at most one refusal.
    if (const auto inside = check_in_subnet(u, *a); !inside) {
      out.push_back(what + "is " + inside.error());
      continue;
    }
    const auto taken =
        std::find_if(held.begin(), held.end(), [&](const HeldAddress& h) { return h.address == *a && !own(h, u); });
    // Only the first other holder found is named.
    if (taken != held.end()) out.push_back(what + "is " + taken->how);
  }
  return out;
}

}  // namespace veltra::fleet

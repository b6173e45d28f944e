/*
 * Checks the units for setups that cannot all work, and turns each problem into a Finding: a line
 * of text, the keys of the units it is about, and a JSON object of the facts. find_problems runs
 * four checks in a fixed order, each appending to the same list: one MAC answering from several
 * addresses, one STATIC_IP configured on several units, a STATIC_IP that another unit answers
 * from, and a unit answering outside its GATEWAY's subnet. Addresses are compared as IPv4 numbers,
 * and settings that do not parse as IPv4 are left out rather than judged.
 */
#include "fleet/inventory/inventory_findings.h"

#include <QHostAddress>
#include <QJsonArray>
#include <map>
#include <optional>

#include "link/core/hex.h"

namespace veltra::fleet {
namespace {

// A unit as a finding names it: its address and, when known, its MAC.
QString named(const InventoryUnit& u) {
  return u.mac.isEmpty() ? u.address : u.address + QStringLiteral(" (MAC ") + u.mac + QLatin1Char(')');
}

// "a, b and c"; a long list names its first few and counts the rest (the
// JSON form has them all).
QString listed(const QStringList& items) {
  // With 10 items the text names the first 8 and adds "and 2 more". With 9 items all are named,
  // since "and 1 more" would be no shorter.
  constexpr qsizetype kNamed = 8;
  if (items.size() > kNamed + 1)
    return items.mid(0, kNamed).join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(items.size() - kNamed);
  // No items give an empty string; one item gives the item itself.
  if (items.size() <= 1) return items.join(QString());
  return QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
         items.back();
}

std::optional<quint32> address_of(const QString& text) {
  // Text that parse_ipv4 rejects gives nothing, so a setting that was not read ("") never takes
  // part in a check.
  if (!link::parse_ipv4(text.toStdString())) return std::nullopt;
  return QHostAddress(text).toIPv4Address();
}

int prefix_of(quint32 mask) {
  int n = 0;
  while (n < 32 && (mask & (0x80000000u >> n))) ++n;
  return n;
}

Finding make(Finding::Kind kind, QString text, QStringList keys, QJsonObject json) {
  // The kind's name and the text go into the JSON too, so the JSON form of a finding stands on its
  // own.
  json.insert("finding", finding_name(kind));
  json.insert("text", text);
  return {kind, std::move(text), std::move(keys), std::move(json)};
}

void shared_macs(const std::vector<InventoryUnit>& units, std::vector<Finding>& out) {
  std::map<QString, std::vector<const InventoryUnit*>> by_mac;
  // Units without a MAC are skipped. std::map orders the findings by MAC text.
  for (const auto& u : units)
    if (!u.mac.isEmpty()) by_mac[u.mac].push_back(&u);
  for (const auto& [mac, holders] : by_mac) {
    if (holders.size() < 2) continue;
    QStringList addresses, keys;
    for (const auto* u : holders) {
      addresses << u->address;
      keys << u->key;
    }
    out.push_back(make(Finding::Kind::SharedMac, QStringLiteral("MAC %1 answers from %2").arg(mac, listed(addresses)),
                       keys, {{"mac", mac}, {"addresses", QJsonArray::fromStringList(addresses)}}));
  }
}

void shared_static_ips(const std::vector<InventoryUnit>& units, std::vector<Finding>& out) {
  // Units are grouped by the parsed number, so findings come in ascending address order.
  std::map<quint32, std::vector<const InventoryUnit*>> by_ip;
  for (const auto& u : units)
    if (const auto ip = address_of(u.setting("STATIC_IP"))) by_ip[*ip].push_back(&u);
  for (const auto& [ip, holders] : by_ip) {
    if (holders.size() < 2) continue;
    QStringList names, keys, addresses;
    for (const auto* u : holders) {
      names << named(*u);
      keys << u->key;
      addresses << u->address;
    }
    const QString text = QHostAddress(ip).toString();
    out.push_back(make(Finding::Kind::SharedStaticIp,
                       QStringLiteral("STATIC_IP %1 is configured on %2").arg(text, listed(names)), keys,
                       {{"staticIp", text}, {"addresses", QJsonArray::fromStringList(addresses)}}));
  }
}

void static_ips_in_use(const std::vector<InventoryUnit>& units, std::vector<Finding>& out) {
  std::map<quint32, const InventoryUnit*> answering;
  // When two units answer from one address, emplace keeps the first as that address's holder.
  for (const auto& u : units)
    if (const auto a = address_of(u.address)) answering.emplace(*a, &u);
  for (const auto& u : units) {
    const auto ip = address_of(u.setting("STATIC_IP"));
    if (!ip) continue;
    const auto other = answering.find(*ip);
    // The unit itself is skipped, and so is any holder with the same address text, so a unit
    // answering from its own STATIC_IP is not reported.
    if (other == answering.end() || other->second->address == u.address) continue;
    const QString text = QHostAddress(*ip).toString();
    out.push_back(make(
        Finding::Kind::StaticIpInUse,
        QStringLiteral("STATIC_IP %1 of %2 is the address %3 answers from").arg(text, named(u), named(*other->second)),
        {u.key, other->second->key}, {{"staticIp", text}, {"address", u.address}, {"holder", other->second->address}}));
  }
}

void outside_subnets(const std::vector<InventoryUnit>& units, std::vector<Finding>& out) {
  for (const auto& u : units) {
    const auto from = address_of(u.address);
    const auto gateway = address_of(u.setting("GATEWAY"));
    const auto netmask = address_of(u.setting("NETMASK"));
    const auto static_ip = address_of(u.setting("STATIC_IP"));
    const QString dhcp = u.setting("DHCP");
    // DHCP must have been read, but STATIC_IP need not be: with DHCP on, it plays no part.
    if (!from || !gateway || !netmask || dhcp.isEmpty()) continue;  // not read: nothing to judge
    const bool dhcp_off = dhcp == QLatin1String("off");
    // With DHCP off, a unit answering from its STATIC_IP is where it should be, whatever its
    // gateway.
    if (dhcp_off && static_ip && *static_ip == *from) continue;
    if ((*from & *netmask) == (*gateway & *netmask)) continue;
    const QString subnet =
        QHostAddress(*gateway & *netmask).toString() + QLatin1Char('/') + QString::number(prefix_of(*netmask));
    const QString text =
        dhcp_off ? QStringLiteral(
                       "%1 answers from an address that is neither its STATIC_IP %2 nor in %3, the subnet "
                       "of its GATEWAY %4 and NETMASK %5")
                       .arg(named(u), u.setting("STATIC_IP"), subnet, u.setting("GATEWAY"), u.setting("NETMASK"))
                 : QStringLiteral(
                       "%1 (DHCP on) answers from an address outside %2, the subnet of its GATEWAY %3 "
                       "and NETMASK %4")
                       .arg(named(u), subnet, u.setting("GATEWAY"), u.setting("NETMASK"));
    // Any DHCP value other than "off" counts as on, here and in the text chosen above.
    out.push_back(make(Finding::Kind::AddressOutsideSubnet, text, {u.key},
                       {{"address", u.address}, {"subnet", subnet}, {"dhcp", !dhcp_off}}));
  }
}

}  // namespace

const char* finding_name(Finding::Kind kind) {
  switch (kind) {
    case Finding::Kind::SharedMac: return "shared-mac";
    case Finding::Kind::SharedStaticIp: return "shared-static-ip";
    case Finding::Kind::StaticIpInUse: return "static-ip-in-use";
    case Finding::Kind::AddressOutsideSubnet: return "outside-subnet";
  }
  return "";
}

// Each check appends to out, so the findings keep this order of kinds.
std::vector<Finding> find_problems(const std::vector<InventoryUnit>& units) {
  std::vector<Finding> out;
  shared_macs(units, out);
  shared_static_ips(units, out);
  static_ips_in_use(units, out);
  outside_subnets(units, out);
  return out;
}

}  // namespace veltra::fleet

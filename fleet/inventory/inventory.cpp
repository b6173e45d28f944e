/*
 * Builds and stores inventory records of the units found on the network. take_inventory reads each
 * responder's settings with read_units, turns each answer and reading into an InventoryUnit
 * through inventory_unit, and then gives every unit a key with assign_keys. unit_json writes a
 * record as JSON and unit_from_json reads one back; both drop every secret setting, so a stored
 * record never holds a password.
 */
#include "fleet/inventory/inventory.h"

#include <QJsonArray>
#include <algorithm>
#include <map>

#include "fleet/run/read_units.h"
#include "fleet/unit/unit_values.h"
#include "link/core/hex.h"
#include "link/net/latin1.h"

namespace veltra::fleet {
namespace {

// The table's keys are Latin-1 bytes.
QString key_name(const link::Setting& info) { return net::from_latin1(info.key); }

// Whatever a record holds, a password is never written or kept.
QJsonObject without_secrets(QJsonObject settings) {
  for (const auto& info : link::kSettingsTable)
    if (info.secret) settings.remove(key_name(info));
  return settings;
}

}  // namespace

// A flag stored as a JSON bool comes back as on or off; an absent or non-string value gives an
// empty string.
QString InventoryUnit::setting(const char* name) const {
  const QJsonValue v = settings.value(QLatin1String(name));
  if (v.isBool()) return v.toBool() ? QStringLiteral("on") : QStringLiteral("off");
  return v.toString();
}

void assign_keys(std::vector<InventoryUnit>& units) {
  std::map<QString, int> per_mac;
  for (const auto& u : units)
    if (!u.mac.isEmpty()) ++per_mac[u.mac];
  for (auto& u : units) {
    if (u.mac.isEmpty()) {
      u.key = QLatin1Char('@') + u.address;
    } else {
      u.key = per_mac[u.mac] > 1 ? u.mac + QLatin1Char('@') + u.address : u.mac;
    }
  }
}

InventoryUnit inventory_unit(const net::Responder& found, const net::SettingsRead* read, const QDateTime& seen) {
  InventoryUnit u;
  u.address = found.address.toString();
  u.interface_name = found.interface_name;
  u.answer =
      net::from_latin1(std::string_view(found.payload.constData(), static_cast<std::size_t>(found.payload.size())));
  u.last_seen = seen;
  // With no reading, or a silent one, only the discovery data is kept and read stays false.
  if (!read || read->silent) return u;
  // A unit that fell silent in the middle of its read was last seen at its last reply.
  if (read->last_reply.isValid()) u.last_seen = read->last_reply;
  u.read = true;
  u.settings = settings_json(read->settings, false);
  // Settings the reading lacks are removed so they are not recorded as values; secret ones are
  // also left out of the missing list.
  for (const link::Code c : read->missing) {
    const link::Setting& info = *link::find_setting(c);
    u.settings.remove(key_name(info));
    if (!info.secret) u.missing << key_name(info);
  }
  // The MAC is set only when it was actually read; otherwise the key falls back to the address.
  const bool mac_read = std::find(read->missing.begin(), read->missing.end(), link::Code::MAC) == read->missing.end();
  if (mac_read) u.mac = QString::fromStdString(link::format_mac(read->settings.mac));
  return u;
}

std::vector<InventoryUnit> take_inventory(const std::vector<net::Responder>& found, const RunOptions& options,
                                          int attempts, const RunEvents& events,
                                          const std::function<bool()>& external_stop) {
  std::vector<std::string> hosts;
  for (const auto& r : found) hosts.push_back(r.address.toString().toStdString());
  const auto readings = read_units(plain_targets(hosts), options, attempts, events, external_stop);
  const QDateTime seen = QDateTime::currentDateTimeUtc();
  std::vector<InventoryUnit> units;
  for (std::size_t i = 0; i < found.size(); ++i)
    units.push_back(inventory_unit(found[i], readings[i].address.isEmpty() ? nullptr : &readings[i].read, seen));
  assign_keys(units);
  return units;
}

QJsonObject unit_json(const InventoryUnit& u) {
  QJsonObject o;
  // An unknown MAC or interface is written as null; toString in unit_from_json turns null back
  // into an empty string.
  o.insert("mac", u.mac.isEmpty() ? QJsonValue() : QJsonValue(u.mac));
  o.insert("address", u.address);
  o.insert("interface", u.interface_name.isEmpty() ? QJsonValue() : QJsonValue(u.interface_name));
  o.insert("answer", u.answer);
  // An unread unit's settings are null, which is how unit_from_json tells read from unread through
  // isObject.
  o.insert("settings", u.read ? QJsonValue(without_secrets(u.settings)) : QJsonValue());
  o.insert("missing", QJsonArray::fromStringList(u.missing));
  o.insert("online", u.online);
  if (!u.given.isEmpty()) o.insert("given", without_secrets(u.given));
  o.insert("lastSeen", u.last_seen.toString(Qt::ISODate));
  return o;
}

std::optional<InventoryUnit> unit_from_json(const QJsonObject& o) {
  // Only the address and lastSeen are required; the other members fall back to empty values or
  // defaults.
  if (!o.value("address").isString() || !o.value("lastSeen").isString()) return std::nullopt;
  InventoryUnit u;
  u.mac = o.value("mac").toString();
  u.address = o.value("address").toString();
  u.interface_name = o.value("interface").toString();
  u.answer = o.value("answer").toString();
  u.read = o.value("settings").isObject();
  u.settings = without_secrets(o.value("settings").toObject());
  for (const QJsonValue v : o.value("missing").toArray()) u.missing << v.toString();
  // A record without "online" is taken as online.
  u.online = o.value("online").toBool(true);
  u.given = without_secrets(o.value("given").toObject());
  u.last_seen = QDateTime::fromString(o.value("lastSeen").toString(), Qt::ISODate);
  // A lastSeen that does not parse as an ISO date refuses the whole record.
  if (!u.last_seen.isValid()) return std::nullopt;
  return u;
}

}  // namespace veltra::fleet

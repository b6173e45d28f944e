/*
 * Compares this run's units with the remembered inventory and builds the inventory to remember
 * next. matches pairs each unit found now with at most one remembered unit, first by key and then
 * by MAC and address. compare_inventories turns each pair into New, Back or Changed through
 * differences, and reports as Gone the remembered units that were online, went unpaired and sat
 * where this run looked. merged_inventory uses the same pairing to fill in what a read did not
 * bring from the paired record, then appends every unpaired remembered unit: offline where the run
 * looked, not asked elsewhere.
 */
#include "fleet/inventory/inventory_diff.h"

#include <QHostAddress>
#include <map>
#include <set>

namespace veltra::fleet {
namespace {

// QHostAddress gives 0 for an address that is not IPv4, so looked is then asked about 0.
bool looked_at(const InventoryUnit& u, const std::function<bool(std::uint32_t)>& looked) {
  return looked(QHostAddress(u.address).toIPv4Address());
}

std::vector<ValueChange> differences(const InventoryUnit& was, const InventoryUnit& is) {
  std::vector<ValueChange> out;
  auto compare = [&](const QString& name, const QJsonValue& a, const QJsonValue& b) {
    if (a != b) out.push_back({name, a, b});
  };
  // A value a read did not bring is no change.
  if (!was.mac.isEmpty() && !is.mac.isEmpty()) compare(QStringLiteral("mac"), was.mac, is.mac);
  // Address, interface and answer are compared as they stand, so an empty value against a filled
  // one counts as a change.
  compare(QStringLiteral("address"), was.address, is.address);
  compare(QStringLiteral("interface"), was.interface_name, is.interface_name);
  compare(QStringLiteral("answer"), was.answer, is.answer);
  // A setting counts only where both runs read it.
  for (const auto& info : link::settings_in_load_order()) {
    const QString key = QString::fromLatin1(info.key.data(), static_cast<qsizetype>(info.key.size()));
    if (!was.settings.contains(key) || !is.settings.contains(key)) continue;
    // A value that keep_last_known filled in from an earlier run is listed in missing and was not
    // confirmed, so it cannot show a change.
    if (was.missing.contains(key) || is.missing.contains(key)) continue;
    compare(key, was.settings.value(key), is.settings.value(key));
  }
  return out;
}

// For each unit now, the remembered unit it is: the one of the same key, or
// else the one of the same MAC at the same address (a MAC that a second unit
// now shares, or one that was not read before, changes the key, not the unit).
std::vector<const InventoryUnit*> matches(const Inventory& last, const std::vector<InventoryUnit>& now) {
  std::map<QString, const InventoryUnit*> by_key;
  // Where keys repeat, emplace keeps the first remembered unit of that key.
  for (const auto& u : last.units) by_key.emplace(u.key, &u);
  // taken makes sure that no remembered unit is paired with two units found now.
  std::set<const InventoryUnit*> taken;
  std::vector<const InventoryUnit*> out(now.size(), nullptr);
  for (std::size_t i = 0; i < now.size(); ++i)
    if (const auto it = by_key.find(now[i].key); it != by_key.end() && taken.insert(it->second).second)
      out[i] = it->second;
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (out[i]) continue;
    for (const auto& u : last.units) {
      const bool same_mac = u.mac == now[i].mac || u.mac.isEmpty() || now[i].mac.isEmpty();
      if (same_mac && u.address == now[i].address && taken.insert(&u).second) {
        out[i] = &u;
        break;
      }
    }
  }
  return out;
}

}  // namespace

void keep_last_known(InventoryUnit& now, const InventoryUnit& was) {
  if (now.mac.isEmpty() && !was.mac.isEmpty()) {
    now.mac = was.mac;
    // Taking the remembered key along with the MAC keeps the unit's identity between runs. MAC is
    // listed as missing because this read did not confirm it.
    now.key = was.key;
    if (!now.missing.contains(QStringLiteral("MAC"))) now.missing << QStringLiteral("MAC");
  }
  for (auto it = was.settings.begin(); it != was.settings.end(); ++it) {
    // Values read now always win; only settings absent now are filled in.
    if (now.settings.contains(it.key())) continue;
    now.settings.insert(it.key(), it.value());
    if (!now.missing.contains(it.key())) now.missing << it.key();
  }
  now.read = now.read || was.read;
}

const char* change_name(UnitChange::Kind kind) {
  switch (kind) {
    case UnitChange::Kind::New: return "new";
    case UnitChange::Kind::Back: return "back";
    case UnitChange::Kind::Gone: return "gone";
    case UnitChange::Kind::Changed: return "changed";
  }
  // Reached only for a value outside the enum.
  return "";
}

std::vector<UnitChange> compare_inventories(const Inventory& last, const std::vector<InventoryUnit>& now,
                                            const std::function<bool(std::uint32_t)>& looked) {
  const auto before = matches(last, now);
  std::vector<UnitChange> out;
  // seen may hold nullptr for units that were not paired; no record in last.units is null, so the
  // Gone test is not affected.
  std::set<const InventoryUnit*> seen(before.begin(), before.end());
  for (std::size_t i = 0; i < now.size(); ++i) {
    const InventoryUnit& u = now[i];
    const InventoryUnit* was = before[i];
    if (!was) {
      out.push_back({UnitChange::Kind::New, u, {}, {}});
    } else if (!was->online) {
      out.push_back({UnitChange::Kind::Back, u, differences(*was, u), was->last_seen});
    } else if (auto changes = differences(*was, u); !changes.empty()) {
      out.push_back({UnitChange::Kind::Changed, u, std::move(changes), {}});
    }
  }
  // A record that was offline already is not reported Gone again, and neither is one at an address
  // this run did not look at.
  for (const auto& u : last.units)
    if (u.online && !seen.count(&u) && looked_at(u, looked))
      out.push_back({UnitChange::Kind::Gone, u, {}, u.last_seen});
  return out;
}

Inventory merged_inventory(const Inventory& last, const std::vector<InventoryUnit>& now,
                           const std::function<bool(std::uint32_t)>& looked, const QDateTime& time) {
  Inventory out;
  out.time = time;
  // Units found now come first, in their order; remembered units that were not found are appended
  // after them.
  out.units = now;
  const auto before = matches(last, now);
  for (std::size_t i = 0; i < now.size(); ++i)
    if (before[i]) keep_last_known(out.units[i], *before[i]);
  const std::set<const InventoryUnit*> seen(before.begin(), before.end());
  for (const InventoryUnit& remembered : last.units) {
    if (seen.count(&remembered)) continue;
    InventoryUnit u = remembered;
    // Either way the record keeps its values and last_seen. Only online or asked changes, and it
    // is never both.
    if (looked_at(u, looked)) {
      u.online = false;
    } else {
      u.asked = false;
    }
    out.units.push_back(std::move(u));
  }
  return out;
}

}  // namespace veltra::fleet

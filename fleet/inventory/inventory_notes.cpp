/*
 * Collects a record for each unit a write run wrote, under a mutex, and later merges the records
 * into the remembered inventory file. written builds a record from the settings read before
 * writing and sets the written values as given. remember loads the file, copies each record's
 * given values onto the matching remembered record or adds the record as a new one, assigns keys
 * to all units again, and saves.
 */
#include "fleet/inventory/inventory_notes.h"

#include <QDir>
#include <algorithm>

#include "fleet/inventory/inventory_store.h"
#include "fleet/unit/unit_values.h"
#include "link/core/hex.h"
#include "link/net/latin1.h"

namespace veltra::fleet {
namespace {

bool holds(const std::vector<link::Code>& codes, link::Code c) {
  return std::find(codes.begin(), codes.end(), c) != codes.end();
}

}  // namespace

void InventoryNotes::written(const QString& address, const net::SettingsRead& before,
                             const link::UnitSettings& wanted) {
  // A unit that did not say its MAC cannot be told from another in the file.
  if (before.silent || holds(before.missing, link::Code::MAC)) return;
  InventoryUnit u;
  u.address = address;
  u.mac = QString::fromStdString(link::format_mac(before.settings.mac));
  u.read = true;
  u.last_seen = QDateTime::currentDateTimeUtc();
  u.settings = settings_json(before.settings, false);
  // Settings the read did not bring are removed from settings. Only non-secret ones are listed as
  // missing, so a secret key never appears in missing.
  for (const link::Code c : before.missing) {
    const link::Setting& info = *link::find_setting(c);
    u.settings.remove(net::from_latin1(info.key));
    if (!info.secret) u.missing << net::from_latin1(info.key);
  }
  // given holds every non-secret setting in write order, with the value wanted, not only the ones
  // that changed.
  for (const link::Setting& info : link::settings_in_write_order())
    if (!info.secret) u.given.insert(net::from_latin1(info.key), value_json(wanted, info.code));
  // The lock covers only the append; building the record touches no shared state.
  std::lock_guard lock(mutex_);
  units_.push_back(std::move(u));
}

Result<void> InventoryNotes::remember(const QString& path) const {
  // The lock is held through loading and saving, so calls to written wait until the file is saved.
  std::lock_guard lock(mutex_);
  if (units_.empty()) return {};
  const std::string shown = QDir::toNativeSeparators(path).toStdString();
  RememberedInventory last = load_inventory(path, false);
  // When loading reports a problem nothing is saved, so the remembered file is left as it is.
  if (!last.problem.isEmpty())
    return fail("the remembered inventory " + shown + " cannot be read (" + last.problem.toStdString() +
                "), so what was written is not remembered");
  Inventory inventory = last.inventory.value_or(Inventory{});
  for (const InventoryUnit& note : units_) {
    // The record of this MAC at this address, else of this MAC, else a new one.
    auto it = std::find_if(inventory.units.begin(), inventory.units.end(),
                           [&](const InventoryUnit& k) { return k.mac == note.mac && k.address == note.address; });
    if (it == inventory.units.end())
      it = std::find_if(inventory.units.begin(), inventory.units.end(),
                        [&](const InventoryUnit& k) { return k.mac == note.mac; });
    if (it == inventory.units.end()) {
      // A new record keeps the values read before writing, and the defaults online and asked.
      inventory.units.push_back(note);
    } else {
      // Only given is replaced. Settings, missing and last_seen stay as inventories saw them, so
      // the next comparison is not affected.
      it->given = note.given;
    }
  }
  // Keys are assigned again because a new record may share its MAC with a record at another
  // address.
  assign_keys(inventory.units);
  // A file made here takes the current time; an existing file keeps the time of the run that made
  // it.
  if (!last.inventory) inventory.time = QDateTime::currentDateTimeUtc();
  return save_inventory(path, inventory);
}

}  // namespace veltra::fleet

#pragma once
// What changed since the remembered inventory: units new, back, gone (only
// where this run looked) and changed, each change with its old and new value.
// And the inventory to remember after this run.
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "fleet/inventory/inventory.h"

namespace veltra::fleet {

struct ValueChange {
  QString name;  // "address", "interface", "answer" or a setting's key
  QJsonValue old;
  QJsonValue now;
};

struct UnitChange {
  enum class Kind { New, Back, Gone, Changed };
  Kind kind;
  InventoryUnit unit;                // as now; for Gone as last remembered
  std::vector<ValueChange> changes;  // Changed
  QDateTime last_seen;               // Back and Gone: when it was seen before
};

// Compares this run's units with the last inventory. looked says whether
// this run looked at an address (a unit remembered elsewhere is not gone).
std::vector<UnitChange> compare_inventories(const Inventory& last, const std::vector<InventoryUnit>& now,
                                            const std::function<bool(std::uint32_t)>& looked);

// This run's units, and every remembered unit it did not find: offline when
// it looked where the unit was, else as it was remembered.
Inventory merged_inventory(const Inventory& last, const std::vector<InventoryUnit>& now,
                           const std::function<bool(std::uint32_t)>& looked, const QDateTime& time);

// What a read did not bring of a unit (now) is what was last known of it
// (was), marked missing, so not confirmed: a lossy read forgets nothing.
// merged_inventory does this for every unit a run found; the fleet window
// for a row read again.
void keep_last_known(InventoryUnit& now, const InventoryUnit& was);

const char* change_name(UnitChange::Kind kind);

}  // namespace veltra::fleet

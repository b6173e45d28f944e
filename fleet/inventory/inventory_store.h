#pragma once
// The remembered inventory: one JSON file in the user's data folder, replaced
// whole (never half written) after each run. A file that cannot be read is
// kept aside under a new name, never overwritten.
#include <QString>
#include <optional>

#include "base/result.h"
#include "fleet/inventory/inventory.h"

namespace veltra::fleet {

struct RememberedInventory {
  std::optional<Inventory> inventory;  // nothing: no file yet, or one that could not be read
  QString problem;                     // why the file could not be read; empty when it could or there was none
  QString kept_aside;                  // where an unreadable file went; empty when it stayed
  bool may_replace = true;             // false when an unreadable file could not be moved aside
};

// The file in the data folder.
QString default_inventory_path();

// Reads the file (at most a bound's worth of bytes). One that is not an
// inventory is moved aside when move_aside says so.
RememberedInventory load_inventory(const QString& path, bool move_aside);

// The inventory a remembered file's bytes hold, or why they hold none.
Result<Inventory> inventory_from_json(const QByteArray& bytes);

Result<void> save_inventory(const QString& path, const Inventory& inventory);

// The whole document, for a report as well as the remembered file.
QByteArray inventory_document(const Inventory& inventory);

}  // namespace veltra::fleet

#pragma once
// What a write run gives its units, for the remembered inventory: the values
// written go to each unit's record as given (see InventoryUnit::given), so
// that the next check of an address plan knows every address handed out,
// while what inventories saw, and so what the next one reports as changed,
// stays as it was. A unit the inventory has no record of gets one, with what
// was read before writing.
#include <QString>
#include <mutex>
#include <string>
#include <vector>

#include "base/result.h"
#include "fleet/inventory/inventory.h"
#include "link/core/unit_settings.h"
#include "link/net/settings_exchange.h"

namespace veltra::fleet {

class InventoryNotes {
 public:
  // A unit whose write commands all went out: at address, as read before
  // (its MAC, its values), given wanted. Safe from many threads.
  void written(const QString& address, const net::SettingsRead& before, const link::UnitSettings& wanted);

  // The notes put into the remembered inventory at path (by MAC); nothing
  // happens when there are none. The reason when the file cannot be read or
  // written.
  Result<void> remember(const QString& path) const;

 private:
  mutable std::mutex mutex_;
  std::vector<InventoryUnit> units_;
};

}  // namespace veltra::fleet

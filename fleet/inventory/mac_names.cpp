/*
 * Gives each target that has a MAC but no host the one address the remembered units list for that
 * MAC. Targets that already have a host, or have no MAC, pass through unchanged. The first target
 * it cannot place fails the whole list.
 */
#include "fleet/inventory/mac_names.h"

#include <set>
#include <string>

#include "link/core/hex.h"

namespace veltra::fleet {

Result<std::vector<UnitTarget>> place_by_mac(std::vector<UnitTarget> targets,
                                             const std::vector<InventoryUnit>& remembered) {
  for (UnitTarget& t : targets) {
    if (!t.host.empty() || !t.mac) continue;
    const QString mac = QString::fromStdString(link::format_mac(*t.mac));
    // A set, so that several records at one address count once, and the list in the message comes
    // out sorted.
    std::set<std::string> addresses;
    for (const InventoryUnit& u : remembered)
      if (u.mac == mac && !u.address.isEmpty()) addresses.insert(u.address.toStdString());
    if (addresses.empty())
      return fail(mac.toStdString() +
                  ": no unit with this MAC in the remembered inventory; run veltra inventory, or give its address "
                  "before the MAC");
    if (addresses.size() > 1) {
      std::string list;
      for (const auto& a : addresses) list += (list.empty() ? "" : ", ") + a;
      return fail(mac.toStdString() + ": the remembered inventory has this MAC at several addresses (" + list +
                  "); give the address before the MAC");
    }
    t.host = *addresses.begin();
  }
  return targets;
}

}  // namespace veltra::fleet

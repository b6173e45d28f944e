/*
 * Reads every target and turns each reading into a PlannedUnit with that unit's other changes. The
 * addresses first + i are then checked against everything the list, the remembered inventory and
 * the audit log say is held. A source that cannot be read adds a note and is left out of the check
 * instead of ending it.
 */
#include "fleet/write/address_series.h"

#include <QDir>
#include <QHostAddress>

#include "fleet/audit/audit_log.h"
#include "fleet/audit/audit_reading.h"
#include "fleet/inventory/inventory_store.h"
#include "fleet/write/address_plan.h"

namespace veltra::fleet {

SeriesCheck check_address_series(const std::vector<UnitTarget>& targets, const std::vector<Changes>& changes,
                                 std::uint32_t first, const RunOptions& options, int attempts, const RunEvents& events,
                                 const std::function<bool()>& stop) {
  SeriesCheck out;
  out.readings = read_units(targets, options, attempts, events, stop);
  // A stop during reading returns the readings with stopped set and no refusals, so nothing is
  // judged from a partial read.
  if (stop && stop()) {
    out.stopped = true;
    return out;
  }
  std::vector<PlannedUnit> units;
  for (std::size_t i = 0; i < targets.size(); ++i)
    units.push_back(planned_unit(target_text(targets[i]), out.readings[i], changes[i]));

  const auto last = load_inventory(default_inventory_path(), false);
  if (!last.problem.isEmpty())
    out.notes.push_back("the remembered inventory cannot be read (" + last.problem.toStdString() +
                        "); the addresses it knows are not checked");
  // Only what the address check needs is kept, however long the log has grown.
  const auto audit = read_audit(AuditLog::default_path(), AuditFilter{{}, {}, QStringLiteral("STATIC_IP")});
  if (!audit) out.notes.push_back(audit.error() + "; the addresses it gave are not checked");
  const auto held = held_addresses(units, last.inventory ? last.inventory->units : std::vector<InventoryUnit>{},
                                   audit ? audit->records : std::vector<QJsonObject>{});
  out.refusals = address_refusals(units, first, held);
  return out;
}

Change series_change(std::uint32_t first, std::size_t place) {
  // Dereferences both the setting lookup and the address, so the place must be one the series
  // check found inside the address space.
  return {*link::find_setting(link::Code::STATIC_IP), QHostAddress(*address_at(first, place)).toString().toStdString()};
}

}  // namespace veltra::fleet

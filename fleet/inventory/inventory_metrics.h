#pragma once
// An inventory run as metrics in the text format that the node exporter's
// textfile collector reads (and Prometheus scrapes from it): how many units
// answered, were read in full and are offline, the findings by kind, when
// the run ended and how long it took, and per unit, labelled by MAC and
// address, whether it answered, when it was last seen and how many findings
// are about it.
#include <QDateTime>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fleet/inventory/inventory.h"
#include "fleet/inventory/inventory_findings.h"

namespace veltra::fleet {

struct InventoryMetrics {
  std::vector<InventoryUnit> answered;  // the units of this run
  std::vector<InventoryUnit> offline;   // remembered, looked for by this run and not found
  std::vector<Finding> findings;        // about the units that answered
  QDateTime time;                       // when the run ended
  double duration_seconds = 0;
};

// The remembered units this run looked for and did not find. A unit
// remembered where the run did not look is left out: nothing was seen of it,
// so nothing is said.
std::vector<InventoryUnit> offline_where_looked(const Inventory& merged,
                                                const std::function<bool(std::uint32_t)>& looked);

// The whole file: every metric with its HELP and TYPE, each finding kind
// present (0 when none), one series per unit.
std::string metrics_text(const InventoryMetrics& metrics);

}  // namespace veltra::fleet

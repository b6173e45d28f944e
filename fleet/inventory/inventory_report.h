#pragma once
// An inventory as a report: one row per unit (online units first, then the
// offline ones, each by MAC) with what changed since the last run and what
// the findings say of it. `veltra inventory` prints it and writes it with -o;
// the fleet window exports its table in the same columns.
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "fleet/inventory/inventory.h"
#include "fleet/inventory/inventory_diff.h"
#include "fleet/inventory/inventory_findings.h"

namespace veltra::fleet {

struct ReportRow {
  InventoryUnit unit;
  std::optional<UnitChange> change;  // since the last run; none when nothing changed
  QStringList findings;              // the texts of the findings about it
};

// The rows of a run: every unit of the merged inventory with its change and findings.
std::vector<ReportRow> report_rows(const Inventory& merged, const std::vector<UnitChange>& changes,
                                   const std::vector<Finding>& findings);

// Units that answered first, then those this run did not ask, then the
// offline ones; each by MAC, then by address as a number (.2 before .10).
void sort_report_rows(std::vector<ReportRow>& rows);

// "online", "offline", or "not asked" (remembered, where this run did not look).
const char* unit_status_name(const InventoryUnit& unit);

// A CSV report: a header, then one line per row. Columns: mac, address,
// interface, answer, status, last_seen, change, every setting but the
// password, findings, changes. A cell a spreadsheet would run as a formula
// starts with a single quote (spreadsheet_cell in csv.h), which a CSV plan
// made of the report takes off again.
std::string csv_report(const std::vector<ReportRow>& rows);

// A JSON report: format, version, time, the rows as "units" and the findings
// about them.
QByteArray json_report(const std::vector<ReportRow>& rows, const std::vector<Finding>& findings, const QDateTime& time);

// Everything one row says, as a JSON object.
QJsonObject row_json(const ReportRow& row);

// The run in one line: units that answered, read in full, findings, and
// against the last run (its time, or none) how many are new, back, gone and
// changed.
std::string inventory_summary(const std::vector<InventoryUnit>& units, std::size_t findings,
                              const std::vector<UnitChange>& changes, const std::optional<QDateTime>& lastRun);

// Writes a report file whole (never half written); refuses a path where
// something other than a file stands. The reason names the file.
Result<void> save_report(const std::string& path, const QByteArray& bytes);

// A time as the report writes it: UTC, ISO 8601.
std::string report_time(const QDateTime& time);

}  // namespace veltra::fleet

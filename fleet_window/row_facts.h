#pragma once
// Turning what the fleet library reports into what the table shows: a unit's
// progress into its row's state, a read into the row's facts.
#include <QDateTime>
#include <QHash>
#include <vector>

#include "fleet/inventory_findings.h"
#include "fleet/read_units.h"
#include "fleet/unit_progress.h"
#include "fleet_window/unit_row.h"

namespace veltra::fleet_window {

// A unit's report as its row's state; a finished unit's verdict gives the
// state and its reason.
RowState rowState(const fleet::UnitProgress& progress);

// The row after a read: its settings as read, online and seen now. A unit
// that did not answer keeps what the row knew.
fleet::InventoryUnit afterRead(const fleet::InventoryUnit& before, const net::SettingsRead& read,
                               const QDateTime& seen);

// A run's tally as its summary says it, what was achieved first: with
// achieved "read", "10 of 12 units read; 1 failed, 1 silent". Only what came
// of the units is named, never more than that.
QString tallyText(const fleet::RunTally& tally, const QString& achieved);

// When something was, in the table's words: "2026-03-04 05:06", local time.
QString localTimeText(const QDateTime& time);
// How long ago: "just now", "5 minutes ago", "3 hours ago", "2 days ago".
QString ageText(const QDateTime& then, const QDateTime& now);

// The whole table after some of its units were read anew (updated, by key):
// every row with its unit as now known and the findings over every unit
// online, which may name rows that were not read. found takes the findings.
std::vector<RowUpdate> refreshedTable(const std::vector<UnitRow>& table,
                                      const QHash<QString, fleet::InventoryUnit>& updated,
                                      std::vector<fleet::Finding>& found);

// Rows by the address they answer from, for runs that find units by address.
QHash<QString, QString> keysByAddress(const std::vector<UnitRow>& rows);

}  // namespace veltra::fleet_window

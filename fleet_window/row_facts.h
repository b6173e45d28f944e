#pragma once
// Turning what the fleet library reports into what the table shows: a unit's
// progress into its row's state, a read into the row's facts.
#include <QDateTime>
#include <QHash>
#include <vector>

#include "fleet/inventory/inventory_findings.h"
#include "fleet/run/read_units.h"
#include "fleet/run/unit_progress.h"
#include "fleet/unit/unit_target.h"
#include "fleet_window/unit_row.h"

namespace veltra::fleet_window {

// A unit's report as its row's state; a finished unit's verdict gives the
// state and its reason.
RowState rowState(const fleet::UnitProgress& progress);

// The row after a read of its own unit: its settings as read, online, seen
// at its last reply. What the read did not bring keeps the value last known,
// marked as not confirmed; a unit that did not answer keeps what the row knew.
fleet::InventoryUnit afterRead(const fleet::InventoryUnit& before, const net::SettingsRead& read,
                               const QDateTime& seen);

// The unit a row stands for, as a run's target: where it answered last and
// the MAC the table knows it by, so that another unit answering there now is
// refused and nothing reaches it.
fleet::UnitTarget targetOf(const UnitRow& row);

// Why a row that did not answer the last find is not served; nothing is
// sent to it until a find sees it again.
QString offlineRefusal(const UnitRow& row);

// Another unit answered at a row's address with what read holds: the row's
// own unit is not there (offline, its facts as they were), and the unit that
// answered gets the row its MAC has in the table, or a new one keyed by it.
// Nothing of it is put into the row that did not ask for it. A read without
// the MAC tells nothing of who answered: no update at all.
std::vector<RowUpdate> otherUnitAnswered(const UnitRow& row, const net::SettingsRead& read,
                                         const std::vector<UnitRow>& table, const QDateTime& seen);

// A run's tally as its summary says it, what was achieved first: with
// achieved "read", "10 of 12 units read; 1 failed, 1 silent". Only what came
// of the units is named, never more than that.
QString tallyText(const fleet::RunTally& tally, const QString& achieved);
// "1 unit", "3 units": a count and the noun for it.
QString countText(std::size_t n, const char* one, const char* many);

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

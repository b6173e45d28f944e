#pragma once
// Turning what the fleet library reports into what the table shows: a unit's
// progress into its row's state, a read into the row's facts.
#include <QDateTime>
#include <QHash>
#include <vector>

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

// A run's tally as its summary says it: "12 units: 10 succeeded, 1 failed, 1 silent".
QString tallyText(const fleet::RunTally& tally);

// Rows by the address they answer from, for runs that find units by address.
QHash<QString, QString> keysByAddress(const std::vector<UnitRow>& rows);

}  // namespace veltra::fleet_window

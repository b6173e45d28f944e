#pragma once
// What the fleet window's table knows of one unit, and the updates that reach
// it from a run. A row holds the unit as the inventory records it (keyed like
// the inventory: by the unit's MAC, or by MAC and address where one MAC
// answers from several addresses, or by "@address" before its MAC is known),
// what the findings say of it, what changed since the last find, and where it
// stands in the run the operator started last.
#include <QString>
#include <QStringList>
#include <optional>

#include "fleet/inventory/inventory.h"
#include "fleet/inventory/inventory_diff.h"

namespace veltra::fleet_window {

struct RowState {
  enum class Kind {
    Idle,     // no run has touched it
    Waiting,  // in the run, not started yet
    Reading,
    Writing,    // done of total write commands sent
    Uploading,  // percent acknowledged
    Previewed,  // a preview read it; reason says what would change; nothing written
    Done,
    Failed,   // reason says why
    Silent,   // reason says after how much
    Stopped,  // the run was stopped before or while serving it
    Skipped,  // the run's rules let it not start (a canary failed, too many failures)
  };
  Kind kind = Kind::Idle;
  int done = 0;
  int total = 0;
  int percent = 0;
  QString reason = {};  // Done: what came of it; otherwise why it did not succeed
  // When the unit last moved on (the table's clock, in ms): an upload whose
  // percentage stays put this long is sending again after silence.
  qint64 sinceMs = 0;

  // Failed, silent, stopped or skipped: what "Retry failed" selects again.
  bool wantsRetry() const {
    return kind == Kind::Failed || kind == Kind::Silent || kind == Kind::Stopped || kind == Kind::Skipped;
  }
};

// "writing 4 of 13", "failed: no response", ... as the state column shows it.
// Every text starts with the state's word, so the filter finds it by that word.
QString stateText(const RowState& state);

// The groups the window counts and shows one at a time: every state of a
// run's unit falls in one, as does an offline row outside a run.
enum class StateGroup { All, Busy, Done, Failed, Silent, Stopped, NotStarted, Offline, Other };
inline constexpr int kStateGroups = 9;

struct UnitRow {
  fleet::InventoryUnit unit;
  QStringList findings;                     // the texts of the findings about it
  std::optional<fleet::UnitChange> change;  // since the last find
  RowState state;

  const QString& key() const { return unit.key; }
};

// The group a row's State column puts it in (never All).
StateGroup stateGroup(const UnitRow& row);

// One change to one row: the unit's facts (found or read), its state, or
// both. A key the table does not hold yet adds a row. replaces names a row
// this one takes the place of: it is renamed, or dropped when the key has a
// row already (a unit first listed by its address, then known by its MAC).
struct RowUpdate {
  QString key;
  std::optional<UnitRow> unit = {};  // replaces everything but the state
  std::optional<RowState> state = {};
  QString replaces = {};
};

}  // namespace veltra::fleet_window

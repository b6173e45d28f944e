#pragma once
// What the fleet window's table knows of one unit, and the updates that reach
// it from a run. A row is keyed like the inventory: by the unit's MAC, or by
// MAC and address where one MAC answers from several addresses.
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace veltra::fleet_window {

// Where a unit stands in the run the operator started last.
struct RowState {
  enum class Kind {
    Idle,       // no run has touched it
    Waiting,    // in the run, not started yet
    Reading,
    Writing,    // done of total write commands sent
    Uploading,  // percent acknowledged
    Done,
    Failed,     // reason says why
    Silent,     // reason says after how much
    Stopped,    // the run was stopped before or while serving it
    Skipped,    // the run's rules let it not start (a canary failed, too many failures)
  };
  Kind kind = Kind::Idle;
  int done = 0;
  int total = 0;
  int percent = 0;
  QString reason = {};  // Done: what came of it; otherwise why it did not succeed

  // Failed, silent, stopped or skipped: what "Retry failed" selects again.
  bool wantsRetry() const {
    return kind == Kind::Failed || kind == Kind::Silent || kind == Kind::Stopped || kind == Kind::Skipped;
  }
  bool running() const { return kind == Kind::Reading || kind == Kind::Writing || kind == Kind::Uploading; }
};

// "writing 4 of 13", "failed: no response", ... as the state column shows it.
QString stateText(const RowState& state);

struct UnitRow {
  QString key;
  QString mac;      // "00-1A-2B-3C-4D-5E"; empty when not known
  QString address;  // the address it answered from: the host the window sends to
  QString adapter;  // the adapter whose network holds it; empty when none
  QString answer;   // its presence answer, each byte as the character of that number
  QStringList findings;  // what the inventory shows to be wrong with it
  QJsonObject settings;  // by key as an export writes them; never the mail password
  bool online = true;    // answered in the last find
  QDateTime lastSeen;    // UTC
  RowState state;
};

// One change to one row: the unit's facts (found or read), its state, or both.
// A key the table does not hold yet adds a row.
struct RowUpdate {
  QString key;
  std::optional<UnitRow> unit;  // replaces everything but the state
  std::optional<RowState> state;
};

}  // namespace veltra::fleet_window

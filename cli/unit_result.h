#pragma once
// What the command line says about one unit of a run: its status, its exit
// code when it is the only unit, its lines and its JSON members.
#include <QJsonObject>
#include <string>
#include <vector>

#include "cli/console.h"
#include "fleet/unit/unit_verdict.h"

namespace veltra::cli {

using fleet::UnitStatus;

struct UnitResult {
  UnitStatus status = UnitStatus::Ok;
  int exit_code = kExitOk;  // the code when this is the only unit
  // What the unit's line says. With one unit each line stands alone; with
  // several they are joined into the unit's one line.
  std::vector<std::string> lines;
  std::string joiner = "; ";
  // A failure that still has output (a read that got part of the values):
  // the lines are shown as on success and this goes to standard error and
  // JSON's "error". Empty: a failure's lines are its error.
  std::string error;
  QJsonObject json;  // members besides "host" and "status"

  // The lines joined into the unit's one line.
  std::string joined() const;
  // What the run's rules go by: the status and, for a failure, its text.
  fleet::UnitVerdict verdict() const;
};

UnitResult failed(std::string text, int exit_code = kExitFailed);
UnitResult silent();
UnitResult interrupted(std::string text);  // with the stop's exit code

// The result of a unit the run never handed to its job.
UnitResult from_verdict(const fleet::UnitVerdict& verdict);

}  // namespace veltra::cli

#pragma once
// How one unit of a fleet run ended, as the runner and its rules see it. What
// a program shows of a unit beyond this is its own business.
#include <string>

namespace veltra::fleet {

enum class UnitStatus {
  Ok,
  Failed,
  Silent,       // not one reply came
  Interrupted,  // the run was asked to stop before or while serving it
  Skipped,      // the run's rules let no new unit start (a canary failed, too many failures)
};

// "ok", "failed", "silent", "interrupted", "skipped": the words scripts read.
const char* status_name(UnitStatus status);

// Failed and silent units count towards a run's failure limit and fail a canary.
bool counts_as_failure(UnitStatus status);

struct UnitVerdict {
  UnitStatus status = UnitStatus::Ok;
  std::string reason = {};  // why it did not succeed; empty on success
};

}  // namespace veltra::fleet

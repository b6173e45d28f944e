/*
 * Gives each unit status the word scripts read and says which statuses count against a run.
 */
#include "fleet/unit/unit_verdict.h"

namespace veltra::fleet {

const char* status_name(UnitStatus status) {
  switch (status) {
    case UnitStatus::Ok: return "ok";
    case UnitStatus::Failed: return "failed";
    case UnitStatus::Silent: return "silent";
    case UnitStatus::Interrupted: return "interrupted";
    case UnitStatus::Skipped: return "skipped";
  }
  // A value outside the enum is named failed.
  return "failed";
}

bool counts_as_failure(UnitStatus status) { return status == UnitStatus::Failed || status == UnitStatus::Silent; }

}  // namespace veltra::fleet

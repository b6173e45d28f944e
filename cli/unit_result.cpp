/*
 * Builds what the command line reports for one unit. Each constructor sets the status, exit code
 * and lines together. from_verdict turns a fleet verdict back into one of these, for a unit that
 * was never run.
 */
#include "cli/unit_result.h"

#include "cli/stop.h"

namespace veltra::cli {

std::string UnitResult::joined() const {
  std::string out;
  // The joiner goes only between lines: {"a","b"} gives "a; b" with the default joiner.
  for (const auto& line : lines) out += (out.empty() ? "" : joiner) + line;
  return out;
}

// A set error takes the place of the lines, because then the lines are output rather than the
// failure's text.
fleet::UnitVerdict UnitResult::verdict() const { return {status, error.empty() ? joined() : error}; }

UnitResult failed(std::string text, int exit_code) {
  UnitResult r;
  r.status = UnitStatus::Failed;
  r.exit_code = exit_code;
  r.lines = {std::move(text)};
  return r;
}

UnitResult silent() {
  UnitResult r;
  r.status = UnitStatus::Silent;
  r.exit_code = kExitNoResponse;
  r.lines = {"no response"};
  return r;
}

UnitResult interrupted(std::string text) {
  UnitResult r;
  r.status = UnitStatus::Interrupted;
  r.exit_code = stop_exit_code();
  r.lines = {std::move(text)};
  return r;
}

UnitResult from_verdict(const fleet::UnitVerdict& verdict) {
  switch (verdict.status) {
    case UnitStatus::Interrupted: return interrupted(verdict.reason);
    case UnitStatus::Silent: return silent();
    case UnitStatus::Ok: return {};
    case UnitStatus::Failed:
    case UnitStatus::Skipped: break;
  }
  // Failed and Skipped both get failed()'s default exit code but keep their own status.
  UnitResult r = failed(verdict.reason);
  r.status = verdict.status;
  return r;
}

}  // namespace veltra::cli

/*
 * Reads every target's settings through FleetRun and returns one UnitReading per target, in the
 * order of the targets.
 */
#include "fleet/run/read_units.h"

namespace veltra::fleet {

std::vector<UnitReading> read_units(const std::vector<UnitTarget>& targets, const RunOptions& options, int attempts,
                                    const RunEvents& events, const std::function<bool()>& external_stop) {
  std::vector<UnitReading> out(targets.size());
  // Starts as silent, so a unit that is held back or stopped before it is served reads as silent.
  for (auto& r : out) r.read.silent = true;
  RunEvents relayed = events;
  // Units the run never handed to the job end with the runner's verdict.
  relayed.progress = [&](const UnitProgress& p) {
    // Every unit ends with Finished, so each record gets the final verdict, including the runner's
    // own verdict for units never served.
    if (p.phase == UnitPhase::Finished) out[p.index].verdict = p.verdict;
    if (events.progress) events.progress(p);
  };
  FleetRun run(targets, options, relayed, external_stop);
  run.run([&](UnitContext& unit) -> UnitVerdict {
    unit.reading();
    UnitReading& mine = out[unit.index()];  // each worker fills its own unit's record only
    mine.address = unit.address();
    mine.read = net::read_settings(unit.client(), unit.address(), attempts, unit.keep_going_function());
    if (mine.read.silent) return {UnitStatus::Silent, "no response"};
    if (auto same = unit.confirm(mine.read); !same) {
      mine.other_unit = true;
      return {UnitStatus::Failed, same.error()};
    }
    // Interrupted only when a stop came and the read is incomplete; a complete read still counts
    // as Ok.
    if (!unit.keep_going() && !mine.read.complete()) return {UnitStatus::Interrupted, "stopped while reading"};
    if (!mine.read.complete()) return {UnitStatus::Failed, "some settings did not answer"};
    return {};
  });
  return out;
}

}  // namespace veltra::fleet

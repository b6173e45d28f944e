/*
 * Holds new units of a run back under one mutex, using a stop flag, an outside stop callable, a
 * failure limit and a canary group. Before a unit, a worker calls admit, which blocks, or check,
 * which does not; after the unit it calls finished. finished counts the result and wakes every
 * waiter, and holdReason then explains in words any units that were skipped.
 */
#include "fleet/run_gate.h"

#include <algorithm>
#include <chrono>

namespace veltra::fleet {
namespace {

// A stop asked from outside cannot wake a waiting unit; it is looked at this often.
constexpr auto kStopPoll = std::chrono::milliseconds(50);

std::string units_text(std::size_t n) { return std::to_string(n) + (n == 1 ? " unit" : " units"); }

}  // namespace

// For example, canary 2 with 8 units makes indices 0 and 1 the group; canary 8 or more with 8
// units gives 0, so no unit ever waits.
RunGate::RunGate(RunRules rules, std::size_t units, std::function<bool()> externalStop)
    : rules_(rules),
      // A canary as large as the run holds nothing back.
      canaryUnits_(rules.canary < units ? rules.canary : 0),
      externalStop_(std::move(externalStop)) {}

bool RunGate::canaryOver() const { return canaryFinished_ >= canaryUnits_; }

// Stop comes before the other rules, so units met after a stop are Interrupted, not Skipped.
RunGate::Decision RunGate::decide(std::size_t index) const {
  if (stop_ || (externalStop_ && externalStop_()))
    return {Answer::Never, {UnitStatus::Interrupted, "stopped before it started"}};
  if (canaryFailures_ > 0 && index >= canaryUnits_)
    return {Answer::Never,
            {UnitStatus::Skipped, "not started: " + std::to_string(canaryFailures_) + " of the first " +
                                      units_text(canaryUnits_) + " (the canary) did not succeed"}};
  if (rules_.maxFailures > 0 && failures_ >= rules_.maxFailures)
    return {Answer::Never, {UnitStatus::Skipped, "not started: the run had reached its limit of " +
                                                     std::to_string(rules_.maxFailures) +
                                                     (rules_.maxFailures == 1 ? " failure" : " failures")}};
  // Units past the canary wait until every canary unit has finished; canary units themselves start
  // at once.
  if (index >= canaryUnits_ && !canaryOver()) return {Answer::Wait, {}};
  return {Answer::Start, {}};
}

RunGate::Decision RunGate::decideAndNote(std::size_t index) {
  Decision d = decide(index);
  // An Interrupted verdict is not a hold, so holdReason stays empty after a stop.
  if (d.answer == Answer::Never && d.verdict.status == UnitStatus::Skipped) held_ = true;
  return d;
}

RunGate::Decision RunGate::check(std::size_t index) {
  std::lock_guard lock(mutex_);
  return decideAndNote(index);
}

std::optional<UnitVerdict> RunGate::admit(std::size_t index) {
  std::unique_lock lock(mutex_);
  for (;;) {
    const Decision d = decideAndNote(index);
    if (d.answer == Answer::Start) return std::nullopt;
    if (d.answer == Answer::Never) return d.verdict;
    // The wait is timed because an outside stop cannot wake it; the loop checks the stop again
    // each kStopPoll.
    changed_.wait_for(lock, kStopPoll);
  }
}

void RunGate::finished(std::size_t index, UnitStatus status) {
  {
    std::lock_guard lock(mutex_);
    const bool failure = counts_as_failure(status);
    if (failure) ++failures_;
    if (index < canaryUnits_) {
      ++canaryFinished_;
      // A canary unit that ends in any status but Ok fails the canary, whether or not it is a
      // counted failure.
      if (failure || status != UnitStatus::Ok) ++canaryFailures_;
    }
  }
  changed_.notify_all();
}

void RunGate::requestStop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
}

bool RunGate::stopRequested() const {
  std::lock_guard lock(mutex_);
  return stop_ || (externalStop_ && externalStop_());
}

std::string RunGate::holdReason() const {
  std::lock_guard lock(mutex_);
  if (!held_) return {};
  if (canaryFailures_ > 0)
    return "the canary failed: " + std::to_string(canaryFailures_) + " of the first " + units_text(canaryUnits_) +
           " did not succeed, so no other unit was started";
  return "the limit of " + std::to_string(rules_.maxFailures) + (rules_.maxFailures == 1 ? " failure" : " failures") +
         " was reached, so no new unit was started";
}

}  // namespace veltra::fleet

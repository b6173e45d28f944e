/*
 * Decides, under one mutex, whether a unit may start, must wait or never starts, from a stop flag,
 * an outside stop callable, a failure count and a canary group. Workers ask admit (blocking) or
 * check (non-blocking) before a unit and call finished after it, which updates the counts and
 * wakes waiters. hold_reason later summarizes what held units back.
 */
#include "fleet/run/run_gate.h"

#include <algorithm>
#include <chrono>

namespace veltra::fleet {
namespace {

// A stop asked from outside cannot wake a waiting unit; it is looked at this often.
constexpr auto kStopPoll = std::chrono::milliseconds(50);

std::string units_text(std::size_t n) { return std::to_string(n) + (n == 1 ? " unit" : " units"); }

}  // namespace

// Canary 3 of 10 units makes indices 0 to 2 the canary group; canary 10 of 10 gives 0, so the
// canary rule never applies.
RunGate::RunGate(RunRules rules, std::size_t units, std::function<bool()> external_stop)
    : rules_(rules),
      // A canary as large as the run holds nothing back.
      canary_units_(rules.canary < units ? rules.canary : 0),
      external_stop_(std::move(external_stop)) {}

bool RunGate::canary_over() const { return canary_finished_ >= canary_units_; }

// A stop is checked first, so a stopped run reports its units as interrupted rather than skipped.
RunGate::Decision RunGate::decide(std::size_t index) const {
  if (stop_ || (external_stop_ && external_stop_()))
    return {Answer::Never, {UnitStatus::Interrupted, "stopped before it started"}};
  if (canary_failures_ > 0 && index >= canary_units_)
    return {Answer::Never,
            {UnitStatus::Skipped, "not started: " + std::to_string(canary_failures_) + " of the first " +
                                      units_text(canary_units_) + " (the canary) did not succeed"}};
  if (rules_.max_failures > 0 && failures_ >= rules_.max_failures)
    return {
        Answer::Never,
        {UnitStatus::Skipped, "not started: the run had reached its limit of " + std::to_string(rules_.max_failures) +
                                  (rules_.max_failures == 1 ? " failure" : " failures")}};
  if (index >= canary_units_ && !canary_over()) return {Answer::Wait, {}};
  return {Answer::Start, {}};
}

RunGate::Decision RunGate::decide_and_note(std::size_t index) {
  Decision d = decide(index);
  // Only Skipped marks a hold, so a stop alone leaves hold_reason empty.
  if (d.answer == Answer::Never && d.verdict.status == UnitStatus::Skipped) held_ = true;
  return d;
}

RunGate::Decision RunGate::check(std::size_t index) {
  std::lock_guard lock(mutex_);
  return decide_and_note(index);
}

std::optional<UnitVerdict> RunGate::admit(std::size_t index) {
  std::unique_lock lock(mutex_);
  for (;;) {
    const Decision d = decide_and_note(index);
    if (d.answer == Answer::Start) return std::nullopt;
    if (d.answer == Answer::Never) return d.verdict;
    // Timed, since external_stop_ never notifies changed_: the loop looks at it again each
    // kStopPoll.
    changed_.wait_for(lock, kStopPoll);
  }
}

void RunGate::finished(std::size_t index, UnitStatus status) {
  {
    std::lock_guard lock(mutex_);
    const bool failure = counts_as_failure(status);
    if (failure) ++failures_;
    if (index < canary_units_) {
      ++canary_finished_;
      // Any status other than Ok counts against the canary, even one that is not a counted
      // failure.
      if (failure || status != UnitStatus::Ok) ++canary_failures_;
    }
  }
  changed_.notify_all();
}

void RunGate::request_stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
}

bool RunGate::stop_requested() const {
  std::lock_guard lock(mutex_);
  return stop_ || (external_stop_ && external_stop_());
}

std::string RunGate::hold_reason() const {
  std::lock_guard lock(mutex_);
  if (!held_) return {};
  // When both rules held units, the canary reason is the one given.
  if (canary_failures_ > 0)
    return "the canary failed: " + std::to_string(canary_failures_) + " of the first " + units_text(canary_units_) +
           " did not succeed, so no other unit was started";
  return "the limit of " + std::to_string(rules_.max_failures) + (rules_.max_failures == 1 ? " failure" : " failures") +
         " was reached, so no new unit was started";
}

}  // namespace veltra::fleet

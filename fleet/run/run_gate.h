#pragma once
// Whether the next unit of a fleet run may start: a stop request, a limit on
// failures and a canary group hold new units back. Units already running are
// never touched. Used from many worker threads at once, or from one thread
// that serves many units (check never blocks).
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "fleet/unit/unit_verdict.h"

namespace veltra::fleet {

struct RunRules {
  // After this many failed or silent units no new unit starts; 0: no limit.
  std::size_t max_failures = 0;
  // The first this many units run first; if any of them fails or is silent,
  // no other unit starts. 0: no canary.
  std::size_t canary = 0;
};

class RunGate {
 public:
  // external_stop is asked too (a Ctrl-C of the program, a window's stop button).
  RunGate(RunRules rules, std::size_t units, std::function<bool()> external_stop = {});

  enum class Answer { Start, Wait, Never };
  struct Decision {
    Answer answer = Answer::Start;
    UnitVerdict verdict;  // Never: what the unit is reported as
  };
  // The decision for the unit at this index now, for a thread that serves
  // many units and must not block. Wait: the canary group has not finished
  // yet; ask again when a unit has ended.
  Decision check(std::size_t index);
  // Blocks while the answer is Wait; nothing to start, or the verdict of a
  // unit that never starts.
  std::optional<UnitVerdict> admit(std::size_t index);

  // Every unit that started is reported here once it has ended.
  void finished(std::size_t index, UnitStatus status);

  void request_stop();
  bool stop_requested() const;

  // Why units were held back, for a run's summary; empty when none was.
  std::string hold_reason() const;

 private:
  Decision decide(std::size_t index) const;     // with the lock held
  Decision decide_and_note(std::size_t index);  // the same, noting a unit held back
  bool canary_over() const;

  const RunRules rules_;
  const std::size_t canary_units_;
  std::function<bool()> external_stop_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  std::size_t failures_ = 0;
  std::size_t canary_finished_ = 0;
  std::size_t canary_failures_ = 0;
  bool held_ = false;  // a unit was held back by a rule
};

}  // namespace veltra::fleet

// The runner's rules for new units, with jobs that touch no network: which
// units start, which are held back and what each is reported as.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "fleet/run/fleet_run.h"
#include "tests/fleet/host_names.h"

namespace veltra::fleet {
namespace {

using testing::hosts;

// A run whose job fails the units named, noting which started and what the
// runner had seen finish by then.
struct Recorded {
  std::mutex mutex;
  std::vector<std::size_t> started;
  std::map<std::size_t, std::size_t> finishedBeforeStart;  // unit -> units finished when it started
  std::map<std::size_t, UnitVerdict> verdicts;
  std::atomic<std::size_t> finished{0};
};

RunTally run_with(int units, RunOptions options, const std::set<std::size_t>& failing, Recorded& rec,
                  std::function<void(FleetRun&, const UnitProgress&)> onProgress = {}) {
  FleetRun* self = nullptr;
  RunEvents events;
  events.progress = [&](const UnitProgress& p) {
    if (onProgress) onProgress(*self, p);
    if (p.phase != UnitPhase::Finished) return;
    std::lock_guard lock(rec.mutex);
    rec.verdicts[p.index] = p.verdict;
    ++rec.finished;
  };
  FleetRun run(plain_targets(hosts(units)), options, events);
  self = &run;
  return run.run([&](UnitContext& unit) -> UnitVerdict {
    {
      std::lock_guard lock(rec.mutex);
      rec.started.push_back(unit.index());
      rec.finishedBeforeStart[unit.index()] = rec.finished.load();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a unit's work takes a while, so jobs overlap
    if (failing.count(unit.index())) return {UnitStatus::Failed, "refused"};
    return {};
  });
}

TEST(RunRules, ACanaryRunsFirstAndHoldsTheRestBackWhenOneOfItFails) {
  const struct {
    const char* name;
    std::set<std::size_t> failing;
    std::size_t started;
    std::size_t skipped;
  } cases[] = {
      {"canary succeeds", {4}, 6, 0},
      {"second canary unit fails", {1}, 2, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorded rec;
    RunOptions options;
    options.jobs = 6;
    options.rules.canary = 2;
    const RunTally tally = run_with(6, options, c.failing, rec);
    EXPECT_EQ(rec.started.size(), c.started);
    EXPECT_EQ(tally.of(UnitStatus::Skipped), c.skipped);
    EXPECT_EQ(tally.hold_reason.empty(), c.skipped == 0) << tally.hold_reason;
    // No unit after the canary started before both canary units had ended.
    for (const auto& [unit, finished] : rec.finishedBeforeStart) {
      if (unit >= 2) {
        EXPECT_GE(finished, 2u) << "unit " << unit;
      }
    }
    for (std::size_t i = 2; i < 6 && c.skipped > 0; ++i) {
      EXPECT_EQ(rec.verdicts[i].status, UnitStatus::Skipped);
      EXPECT_NE(rec.verdicts[i].reason.find("canary"), std::string::npos) << rec.verdicts[i].reason;
    }
    EXPECT_EQ(rec.verdicts.size(), 6u);  // every unit is reported, started or not
  }
}

TEST(RunRules, AfterMaxFailuresNoNewUnitStartsButRunningOnesFinish) {
  Recorded rec;
  RunOptions options;
  options.jobs = 1;  // one at a time: which unit is running when the limit is reached is known
  options.rules.max_failures = 2;
  const RunTally tally = run_with(7, options, {1, 3, 4}, rec);
  EXPECT_EQ(rec.started, (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_EQ(tally.of(UnitStatus::Ok), 2u);
  EXPECT_EQ(tally.of(UnitStatus::Failed), 2u);
  EXPECT_EQ(tally.of(UnitStatus::Skipped), 3u);
  EXPECT_NE(tally.hold_reason.find("limit of 2 failures"), std::string::npos) << tally.hold_reason;
}

TEST(RunRules, AStopRequestLetsNoNewUnitStartAndTellsRunningJobs) {
  Recorded rec;
  RunOptions options;
  options.jobs = 1;
  const RunTally tally = run_with(5, options, {}, rec, [](FleetRun& run, const UnitProgress& p) {
    if (p.phase == UnitPhase::Finished && p.index == 1) run.request_stop();
  });
  EXPECT_EQ(rec.started.size(), 2u);
  EXPECT_EQ(tally.of(UnitStatus::Interrupted), 3u);
  EXPECT_EQ(rec.verdicts[4].reason, "stopped before it started");
  EXPECT_TRUE(tally.hold_reason.empty());  // a stop is no rule's doing
}

}  // namespace
}  // namespace veltra::fleet

// A run's uploads through the upload engine, against simulated units on
// 127.0.168.x: the runner's rules decide what starts, and every report comes
// from the thread that runs the run, as a window's relay expects.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <thread>

#include "fleet/run/fleet_run.h"
#include "sim/sim_unit.h"
#include "tests/support/sim_units.h"

namespace veltra::fleet {
namespace {

// Runs four simulated units through one upload, one job at a time with a limit of one failure, and
// checks what the run reports and what each unit received. judged turns a unit's end into its
// verdict: success gives an empty verdict, which the test expects to read Ok; no response makes
// the unit Silent; any other result makes it Failed with the outcome's message. The progress
// callback records every phase and final verdict per unit index, and marks any call made off the
// test's own thread. This lets the test check that the silent second unit holds back the last two,
// which go straight from Waiting to Finished and receive nothing.
UnitVerdict judged(const UnitEnd& end) {
  switch (end.outcome.result) {
    case net::UploadResult::Succeeded: return {};
    case net::UploadResult::NoResponse: return {UnitStatus::Silent, "no response"};
    default: return {UnitStatus::Failed, end.outcome.message()};
  }
}

TEST(UploadRun, AFailureLimitHoldsBackTheUnitsNotStartedAndReportsComeFromTheRunsThread) {
  sim::Faults silent;
  silent.silent = true;
  tests::SimUnits started;
  std::vector<sim::SimUnit*> units;
  std::vector<std::string> hosts;
  for (int i = 1; i <= 4; ++i) {
    hosts.push_back("127.0.168." + std::to_string(i));
    // Only index 1 is silent; with one job at a time it fails after the first unit has finished,
    // which reaches the limit of one failure before units 3 and 4 start.
    units.push_back(&started.start(hosts.back(), sim::default_settings(), i == 2 ? silent : sim::Faults{}));
  }

  const std::thread::id runner = std::this_thread::get_id();
  bool elsewhere = false;
  std::map<std::size_t, std::vector<UnitPhase>> phases;
  std::map<std::size_t, UnitVerdict> verdicts;
  RunEvents events;
  events.progress = [&](const UnitProgress& p) {
    if (std::this_thread::get_id() != runner) elsewhere = true;
    phases[p.index].push_back(p.phase);
    if (p.phase == UnitPhase::Finished) verdicts[p.index] = p.verdict;
  };
  RunOptions options;
  options.jobs = 1;
  options.timeout_ms = 100;
  options.rules.max_failures = 1;
  FleetRun run(plain_targets(hosts), options, events);
  // 1280 bytes, all 0x5A; the first unit must store exactly these bytes as one file.
  const link::Bytes file(5 * 256, 0x5A);
  const RunTally tally =
      run.upload({link::kWebUpload, file, {}}, [](std::size_t, const UnitEnd& end) { return judged(end); });

  EXPECT_FALSE(elsewhere);
  EXPECT_EQ(verdicts[0].status, UnitStatus::Ok) << verdicts[0].reason;
  EXPECT_EQ(verdicts[1].status, UnitStatus::Silent);
  EXPECT_EQ(tally.of(UnitStatus::Skipped), 2u);
  EXPECT_NE(tally.hold_reason.find("limit of 1 failure"), std::string::npos) << tally.hold_reason;
  ASSERT_EQ(units[0]->files().size(), 1u);
  EXPECT_TRUE(units[0]->files().back().bytes == file);
  for (std::size_t i = 2; i < 4; ++i) {
    EXPECT_TRUE(units[i]->received().empty()) << i;
    EXPECT_EQ(phases[i], (std::vector<UnitPhase>{UnitPhase::Waiting, UnitPhase::Finished})) << i;
  }
  // Waiting, the bar from 0 up to 100, finished.
  const auto& first = phases[0];
  ASSERT_GE(first.size(), 4u);
  EXPECT_EQ(first.front(), UnitPhase::Waiting);
  EXPECT_EQ(first[1], UnitPhase::Uploading);
  EXPECT_EQ(first.back(), UnitPhase::Finished);
}

}  // namespace
}  // namespace veltra::fleet

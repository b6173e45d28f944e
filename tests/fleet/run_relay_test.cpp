// The runner's reports as queued Qt signals, as a window takes them. Not run
// under ThreadSanitizer: Qt's own libraries are not built with it, so the
// hand-over of a queued signal between threads (a mutex inside Qt) is
// invisible to it and reported as a race.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "fleet/run/fleet_run.h"
#include "fleet/run/run_relay.h"
#include "tests/fleet/host_names.h"

namespace veltra::fleet {
namespace {

using testing::hosts;

// A window's rows are updated in its own thread: the relay's signals reach a
// receiver there, queued, while the run goes on in another thread.
TEST(RunRelay, ReportsReachTheRelaysThreadAsQueuedSignals) {
  RunRelay relay;
  std::vector<UnitProgress> seen;
  std::set<std::thread::id> threads;
  QObject receiver;  // a window's row model, living in this thread
  QObject::connect(&relay, &RunRelay::progressed, &receiver, [&](const UnitProgress& p) {
    seen.push_back(p);
    threads.insert(std::this_thread::get_id());
  });
  const RunEvents events = relay.events();
  std::atomic<bool> done{false};
  std::thread worker([&] {
    FleetRun run(plain_targets(hosts(3)), RunOptions{}, events);
    run.run([](UnitContext& unit) -> UnitVerdict {
      unit.writing(1, 13);
      unit.uploading(50);
      return unit.index() == 2 ? UnitVerdict{UnitStatus::Silent, "no response"} : UnitVerdict{};
    });
    done = true;
  });
  QElapsedTimer clock;
  clock.start();
  while ((!done || seen.size() < 12) && clock.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  worker.join();
  QCoreApplication::processEvents();
  ASSERT_EQ(seen.size(), 12u);
  EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
  std::map<std::size_t, std::vector<UnitPhase>> phases;
  for (const auto& p : seen) phases[p.index].push_back(p.phase);
  for (const auto& [unit, list] : phases)
    EXPECT_EQ(list, (std::vector<UnitPhase>{UnitPhase::Waiting, UnitPhase::Writing, UnitPhase::Uploading,
                                            UnitPhase::Finished}))
        << unit;
  const auto last = std::find_if(seen.begin(), seen.end(),
                                 [](const UnitProgress& p) { return p.index == 2 && p.phase == UnitPhase::Finished; });
  ASSERT_NE(last, seen.end());
  EXPECT_EQ(last->verdict.status, UnitStatus::Silent);
  EXPECT_EQ(last->host, "127.0.162.3");
}

}  // namespace
}  // namespace veltra::fleet

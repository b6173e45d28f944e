// The upload engine against simulated units that one thread serves (each
// test on a /24 of its own, the engine's sockets on an address of its own):
// every unit keeps the
// rules of an upload while many run at once, and the runner's hooks decide
// what starts and when everything stops.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "fleet/upload/upload_engine.h"
#include "link/core/block_transfer.h"
#include "link/core/codes.h"
#include "sim/sim_unit.h"
#include "tests/support/loopback.h"
#include "tests/support/sim_units.h"
#include "tests/upload/upload_fixture.h"

using namespace veltra;
using namespace upload_test;
using net::UploadResult;

namespace {

std::uint32_t ipv4(const std::string& text) { return QHostAddress(QString::fromStdString(text)).toIPv4Address(); }

class Units {
 public:
  // count units from .1 on of a /24 of the test's own.
  explicit Units(int count, const sim::Faults& faults = {}, const std::map<int, sim::Faults>& special = {}) {
    sim::SimConfig first;
    first.address = net_.at(1);
    first.port = link::kUnitPort;
    // All with one MAC and the faults as given, seed and all.
    units_ = started_.start_many(count, first, [&](int i, sim::SimConfig& c) {
      c.settings.mac = first.settings.mac;
      c.faults = special.contains(i) ? special.at(i) : faults;
    });
  }
  sim::SimUnit& unit(int i) { return *units_[static_cast<std::size_t>(i)]; }
  std::string address(int i) const { return net_.at(1 + i); }
  std::vector<std::string> first(int n) const {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(address(i));
    return out;
  }

 private:
  tests::Block net_ = tests::fresh_block();
  tests::SimUnits started_;
  std::vector<sim::SimUnit*> units_;
};

// Where the engine's sockets send from: an address of this test's own.
const std::string& engineAddress() {
  static const std::string address = tests::fresh_address();
  return address;
}

fleet::UploadEngineOptions engineOptions(std::size_t atOnce, int timeoutMs = 1000, std::size_t threads = 0) {
  fleet::UploadEngineOptions o;
  o.max_at_once = atOnce;
  o.threads = threads;
  o.receive_timeout = std::chrono::milliseconds(timeoutMs);
  o.local_address = ipv4(engineAddress());
  return o;
}

// A runner that starts the given addresses in order and records what the
// engine told it.
struct Recorder {
  std::vector<std::string> addresses;
  std::size_t next = 0;
  std::map<std::size_t, fleet::UnitEnd> ends;
  std::map<std::size_t, std::vector<int>> bars;
  std::size_t running = 0;
  std::size_t mostRunning = 0;
  std::vector<std::string> events;  // "start i" and "end i", in order

  fleet::UploadRun run() {
    fleet::UploadRun r;
    r.admit = [this] { return admit(); };
    r.progress = [this](std::size_t id, int percent) { bars[id].push_back(percent); };
    r.finished = [this](std::size_t id, const fleet::UnitEnd& end) {
      ends[id] = end;
      --running;
      events.push_back("end " + std::to_string(id));
    };
    return r;
  }
  fleet::Admission start() {
    const std::size_t i = next++;
    ++running;
    mostRunning = std::max(mostRunning, running);
    events.push_back("start " + std::to_string(i));
    return fleet::Admission::start(i, ipv4(addresses[i]));
  }
  virtual fleet::Admission admit() { return next < addresses.size() ? start() : fleet::Admission::no_more(); }
  virtual ~Recorder() = default;
};

// From one thread, and shared out among three (as a thousand units at once are).
TEST(UploadEngine, ManyUnitsAtOnceEachHoldTheFileAndKeepThePause) {
  for (const std::size_t threads : {1, 3}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    constexpr int kUnits = 40;
    Units units(kUnits);
    const Bytes file = filePattern(48 * 256 + 77, 21);
    Recorder r;
    r.addresses = units.first(kUnits);
    fleet::UploadEngine engine(link::kWebUpload, file, engineOptions(kUnits, 1000, threads));
    EXPECT_EQ(engine.threads(), threads);
    engine.run(r.run());

    EXPECT_EQ(r.mostRunning, static_cast<std::size_t>(kUnits));
    ASSERT_EQ(r.ends.size(), static_cast<std::size_t>(kUnits));
    for (int i = 0; i < kUnits; ++i) {
      SCOPED_TRACE(units.address(i));
      const fleet::UnitEnd& end = r.ends[static_cast<std::size_t>(i)];
      EXPECT_EQ(end.outcome.result, UploadResult::Succeeded) << end.outcome.message();
      EXPECT_FALSE(end.stopped);
      EXPECT_EQ(end.outcome.packets_sent, 49u);
      const auto kept = units.unit(i).files();
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_TRUE(kept[0].bytes == file);
      EXPECT_TRUE(kept[0].block_sums_ok && kept[0].whole_sum_ok);
      const auto& bar = r.bars[static_cast<std::size_t>(i)];
      ASSERT_FALSE(bar.empty());
      EXPECT_EQ(bar.front(), 0);
      EXPECT_EQ(bar.back(), 100);
      EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
      const auto arrivals = blockArrivals(units.unit(i));
      ASSERT_EQ(arrivals.size(), 49u);
      for (std::size_t k = 1; k < arrivals.size(); ++k)
        EXPECT_GE(arrivals[k] - arrivals[k - 1], std::chrono::milliseconds(1)) << "block " << k;
    }
  }
}

// Every answer comes 4 ms late: a unit that got its next block before its
// answer left would see blocks closer together than the delay and the pause.
TEST(UploadEngine, OnePacketOutstandingPerUnit) {
  constexpr int kUnits = 6;
  sim::Faults late;
  late.delay_ms = 4;
  Units units(kUnits, late);
  const Bytes file = filePattern(12 * 256, 22);
  Recorder r;
  r.addresses = units.first(kUnits);
  fleet::UploadEngine engine(link::kSystemUpload, file, engineOptions(kUnits));
  engine.run(r.run());
  for (int i = 0; i < kUnits; ++i) {
    SCOPED_TRACE(units.address(i));
    EXPECT_EQ(r.ends[static_cast<std::size_t>(i)].outcome.result, UploadResult::Succeeded);
    const auto arrivals = blockArrivals(units.unit(i));
    ASSERT_EQ(arrivals.size(), 12u);
    for (std::size_t k = 1; k < arrivals.size(); ++k)
      EXPECT_GE(arrivals[k] - arrivals[k - 1], std::chrono::milliseconds(5)) << "block " << k;
  }
}

// Each unit's trouble stays its own: a silent unit, one that refuses every
// block, and an address the sockets may not send to, among units that take
// the file.
TEST(UploadEngine, EachUnitEndsWithItsOwnOutcome) {
  sim::Faults silent;
  silent.silent = true;
  sim::Faults refusing;
  refusing.wrong_ack_every = 1;
  Units units(4, {}, {{1, silent}, {2, refusing}});
  const Bytes file = filePattern(20 * 256, 23);
  Recorder r;
  r.addresses = {units.address(0), units.address(1), units.address(2), "255.255.255.255", units.address(3)};
  fleet::UploadEngine engine(link::kWebUpload, file, engineOptions(8, 200));
  engine.run(r.run());

  const struct {
    std::size_t id;
    UploadResult result;
    std::string message;
  } expected[] = {
      {0, UploadResult::Succeeded, "File successfully transmited."},
      {1, UploadResult::NoResponse, "Abort! No response from Client."},
      {2, UploadResult::ChecksumError, "Abort! Retried 3 times, but Checksum Error."},
      {3, UploadResult::SocketError, "Permission denied"},
      {4, UploadResult::Succeeded, "File successfully transmited."},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(r.addresses[e.id]);
    EXPECT_EQ(r.ends[e.id].outcome.result, e.result);
    EXPECT_EQ(r.ends[e.id].outcome.message(), e.message);
  }
  EXPECT_EQ(r.ends[2].outcome.retry_count, 4);
  EXPECT_EQ(r.ends[2].outcome.packets_sent, 4u);  // the first block and its three repeats
  EXPECT_EQ(r.bars[3].back(), 0);                 // a socket failure leaves the bar where it was
  EXPECT_TRUE(units.unit(3).files().back().bytes == file);
}

// The runner decides what starts: here the first two units alone, the rest
// only once both ended well, never more at once than the engine allows.
struct CanaryFirst : Recorder {
  std::size_t canaries = 2;
  fleet::Admission admit() override {
    if (next >= addresses.size()) return fleet::Admission::no_more();
    if (next < canaries) return start();
    if (ends.size() < canaries) return fleet::Admission::later();
    for (const auto& [id, end] : ends)
      if (end.outcome.result != UploadResult::Succeeded) return fleet::Admission::no_more();
    return start();
  }
};

// Also with each of the three units at once on a thread of its own: one
// told Later with no unit of its own waits for an end on another thread.
TEST(UploadEngine, AdmissionDecidesWhatStartsAndWhen) {
  sim::Faults silent;
  silent.silent = true;
  for (const std::size_t threads : {1, 3})
    for (const bool canaryFails : {false, true}) {
      SCOPED_TRACE(std::string(canaryFails ? "a canary fails" : "the canaries succeed") + ", " +
                   std::to_string(threads) + " threads");
      Units units(9, {}, canaryFails ? std::map<int, sim::Faults>{{1, silent}} : std::map<int, sim::Faults>{});
      CanaryFirst r;
      r.addresses = units.first(9);
      const Bytes file = filePattern(6 * 256, 24);
      fleet::UploadEngine engine(link::kWebUpload, file, engineOptions(3, 150, threads));
      engine.run(r.run());
      if (canaryFails) {
        EXPECT_EQ(r.events.size(), 4u);  // the two canaries started and ended, nothing else
        EXPECT_EQ(r.ends.size(), 2u);
        for (int i = 2; i < 9; ++i) EXPECT_TRUE(units.unit(i).received().empty()) << i;
        continue;
      }
      ASSERT_EQ(r.ends.size(), 9u);
      const auto firstLater = std::find(r.events.begin(), r.events.end(), "start 2");
      EXPECT_EQ(std::count(r.events.begin(), firstLater, std::string("end 0")) +
                    std::count(r.events.begin(), firstLater, std::string("end 1")),
                2);
      EXPECT_EQ(r.mostRunning, 3u);
    }
}

// A stop: no unit sends another block packet, each says how many went, and
// the units the runner did not start are never touched.
struct StopAtAThird : Recorder {
  bool stop = false;
  fleet::UploadRun run() {
    fleet::UploadRun r = Recorder::run();
    r.progress = [this](std::size_t id, int percent) {
      bars[id].push_back(percent);
      if (percent >= 33) stop = true;
    };
    r.stop_requested = [this] { return stop; };
    return r;
  }
  fleet::Admission admit() override { return stop ? fleet::Admission::no_more() : Recorder::admit(); }
};

TEST(UploadEngine, StopEndsEveryUnitBeforeItsNextBlockPacket) {
  constexpr int kUnits = 8;
  Units units(kUnits);
  StopAtAThird r;
  r.addresses = units.first(kUnits);
  const Bytes file = filePattern(60 * 256, 25);
  fleet::UploadEngine engine(link::kWebUpload, file, engineOptions(5));
  engine.run(r.run());

  ASSERT_EQ(r.ends.size(), 5u);
  for (const auto& [id, end] : r.ends) {
    SCOPED_TRACE(r.addresses[id]);
    EXPECT_TRUE(end.stopped);
    EXPECT_EQ(blockPackets(units.unit(static_cast<int>(id))).size(), end.outcome.packets_sent);
    EXPECT_LT(end.outcome.packets_sent, 60u);
  }
  for (int i = 5; i < kUnits; ++i) EXPECT_TRUE(units.unit(i).received().empty()) << i;
}

}  // namespace

// The fleet's upload engine with every unit behind the seeded relay: lost
// datagrams are sent again and late duplicate acknowledgements cost no
// repeat, for many units at once as for one.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fleet/upload/upload_engine.h"
#include "tests/hostile/relayed_unit.h"
#include "tests/support/loopback.h"
#include "tests/upload/upload_fixture.h"

using namespace veltra;

namespace {

std::uint32_t ipv4(const std::string& text) { return QHostAddress(QString::fromStdString(text)).toIPv4Address(); }

relay::RelayFaults losing(std::uint32_t seed) {
  relay::RelayFaults f;
  f.to_unit.drop = 0.05;
  f.from_unit.drop = 0.05;
  f.seed = seed;
  return f;
}

TEST(UploadEngineThroughRelay, LossesAndLateDuplicatesCostNoFile) {
  struct Case {
    const char* what;
    relay::RelayFaults faults;
    bool lossy;
  };
  std::vector<Case> cases;
  for (std::uint32_t s = 0; s < 4; ++s) cases.push_back({"5 % lost each way", losing(31 + s), true});
  for (std::uint32_t s = 0; s < 4; ++s) cases.push_back({"late duplicates", relayed::lateDuplicates(41 + s), false});

  // Relays at .1 on, their units at .101 on, the engine at .250.
  const tests::Block net = tests::fresh_block();
  const auto relayAt = [&](std::size_t i) { return net.at(1 + static_cast<int>(i)); };
  std::vector<std::unique_ptr<relayed::RelayedUnit>> links;
  for (std::size_t i = 0; i < cases.size(); ++i)
    links.push_back(
        std::make_unique<relayed::RelayedUnit>(relayAt(i), net.at(101 + static_cast<int>(i)), cases[i].faults));
  const link::Bytes file = upload_test::filePattern(60 * 256 + 9, 26);
  fleet::UploadEngineOptions options;
  options.max_at_once = cases.size();
  options.receive_timeout = std::chrono::milliseconds(300);
  options.upload.resends = 15;
  options.local_address = net.value(250);
  fleet::UploadEngine engine(link::kWebUpload, file, options);

  std::size_t next = 0;
  std::map<std::size_t, fleet::UnitEnd> ends;
  fleet::UploadRun run;
  run.admit = [&] {
    if (next == cases.size()) return fleet::Admission::no_more();
    const std::size_t i = next++;
    return fleet::Admission::start(i, ipv4(relayAt(i)));
  };
  run.finished = [&](std::size_t id, const fleet::UnitEnd& end) { ends[id] = end; };
  engine.run(run);

  std::size_t lossyResends = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(std::string(cases[i].what) + ", unit " + std::to_string(i));
    const net::UploadOutcome& out = ends[i].outcome;
    EXPECT_EQ(out.result, net::UploadResult::Succeeded) << out.message();
    const auto files = links[i]->unit().files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].bytes == file);
    const relay::RelayStats stats = links[i]->stats();
    if (cases[i].lossy) {
      lossyResends += out.resends;
      EXPECT_GT(stats.to_unit.dropped + stats.from_unit.dropped, 0u);
    } else {
      // With nothing lost, a late duplicate is never taken for a refusal. (A
      // lossy link may lose a block's own acknowledgement right after a late
      // copy of the one before, and then the block rightly goes again.)
      EXPECT_EQ(out.retry_count, 0);
      EXPECT_GT(stats.from_unit.duplicated, 0u);
    }
  }
  EXPECT_GT(lossyResends, 0u);
}

}  // namespace

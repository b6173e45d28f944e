// Uploads of both kinds through a relay that loses, duplicates and reorders
// datagrams. Whatever happens, the message shown must match the unit: success
// only with the whole file, byte for byte, and a matching whole-file sum on
// the unit; otherwise one of the two failure messages.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "link/core/block_transfer.h"
#include "tests/settings/upload_fixture.h"
#include "tests/support/wait.h"
#include "tools/relay/udp_relay.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"

using namespace veltra;

namespace settings_test {
namespace {

const QString kSuccess = QStringLiteral("File successfully transmited.");
const QString kNoResponse = QStringLiteral("Abort! No response from Client.");
const QString kChecksum = QStringLiteral("Abort! Retried 3 times, but Checksum Error.");

struct Kind {
  const char* name;
  bool system;
  const char* open;
  const char* send;
  std::size_t size;
};
constexpr Kind kSystem{"system", true, "openSystemFileButton", "sendSystemFileButton", 24 * 256 + 7};
constexpr Kind kWeb{"web", false, "openWebFileButton", "sendWebFileButton", 20 * 256};

struct Condition {
  const char* name;
  relay::LinkFaults link;
};

relay::LinkFaults loss(double rate) {
  relay::LinkFaults f;
  f.drop = rate;
  return f;
}
relay::LinkFaults duplication() {
  relay::LinkFaults f;
  f.duplicate = 0.1;
  return f;
}
relay::LinkFaults reordering() {
  relay::LinkFaults f;
  f.reorder = 0.2;
  f.hold_max_ms = 30;
  f.delay = 0.2;
  f.delay_max_ms = 20;
  return f;
}

class LossyUpload : public UploadDialogTest, public ::testing::WithParamInterface<std::pair<int, Condition>> {};

TEST_P(LossyUpload, OutcomeShownMatchesWhatTheUnitHolds) {
  const auto& [index, condition] = GetParam();
  const std::string relayAddress = net.at(1);  // where the operator believes the unit is
  sim::SimUnit& unit = units.start(net.at(2));
  relay::RelayConfig config;
  config.listen_address = relayAddress;
  config.unit_address = net.at(2);
  config.faults.to_unit = config.faults.from_unit = condition.link;
  config.faults.seed = 2000u + static_cast<unsigned>(index);
  relay::UdpRelay lossy(config);
  ASSERT_TRUE(lossy.start());
  useClient(net.at(3), 200);

  // Nothing of an upload is still on its way: the relay has sent on every
  // datagram it took (copies included, losses not), and the unit has taken
  // every one sent to it and answered each (every datagram of this test
  // gets one answer).
  const auto settled = [&] {
    const relay::RelayStats s = lossy.stats();
    const auto passed = [](const relay::DirectionStats& d) { return d.sent == d.received - d.dropped + d.duplicated; };
    return passed(s.to_unit) && passed(s.from_unit) && unit.received().size() == s.to_unit.sent &&
           s.from_unit.received == s.to_unit.sent;
  };

  int successes = 0, noResponse = 0, checksum = 0;
  constexpr int kRuns = 4;
  for (int run = 0; run < kRuns; ++run) {
    for (const Kind& kind : {kSystem, kWeb}) {
      if (!dialog->isVisible()) showAndLoad(QString::fromStdString(relayAddress));
      const Bytes file = patternBytes(kind.size, static_cast<unsigned>(run * 2 + kind.system));
      const std::size_t filesBefore = unit.files().size();
      ui::testing::presetNextFileAnswer(
          {writeFile(QStringLiteral("f%1.%2").arg(run).arg(kind.system ? "bin" : "wsf"), file)});
      control<QPushButton>(*dialog, kind.open)->click();
      control<QPushButton>(*dialog, kind.send)->click();
      const auto boxes = ui::testing::takeShownBoxes();
      ASSERT_EQ(boxes.size(), 1u) << condition.name << " " << kind.name << " run " << run;
      const QString shown = boxes[0].text;
      const std::string where = std::string(condition.name) + " " + kind.name + " run " + std::to_string(run);
      if (shown == kSuccess) {
        ++successes;
        const auto files = unit.files();  // a copy: the unit serves on
        ASSERT_GT(files.size(), filesBefore) << where << ": success shown, but the unit finished no file";
        const sim::ReceivedFile& got = files.back();
        EXPECT_EQ(got.system, kind.system) << where;
        EXPECT_TRUE(got.bytes == file) << where << ": success shown, but the unit holds other bytes";
        EXPECT_TRUE(got.block_sums_ok) << where;
        EXPECT_TRUE(got.whole_sum_ok) << where;
        EXPECT_EQ(got.whole_sum_received, link::byte_sum16(file)) << where;
      } else {
        EXPECT_TRUE(shown == kNoResponse || shown == kChecksum) << where << ": " << shown.toStdString();
        shown == kNoResponse ? ++noResponse : ++checksum;
      }
      // A system success closes the dialog 50 ms later.
      if (kind.system && shown == kSuccess) {
        EXPECT_TRUE(tests::wait_until([&] { return !dialog->isVisible(); }));
      }
      EXPECT_TRUE(tests::wait_until(settled)) << where << ": datagrams still on their way";
    }
  }
  const auto stats = lossy.stats();
  std::printf(
      "[ %s ] uploads: %d success, %d no response, %d checksum error; relay dropped %llu+%llu, "
      "duplicated %llu+%llu, held %llu+%llu of %llu+%llu\n",
      condition.name, successes, noResponse, checksum, static_cast<unsigned long long>(stats.to_unit.dropped),
      static_cast<unsigned long long>(stats.from_unit.dropped),
      static_cast<unsigned long long>(stats.to_unit.duplicated),
      static_cast<unsigned long long>(stats.from_unit.duplicated), static_cast<unsigned long long>(stats.to_unit.held),
      static_cast<unsigned long long>(stats.from_unit.held), static_cast<unsigned long long>(stats.to_unit.received),
      static_cast<unsigned long long>(stats.from_unit.received));
}

INSTANTIATE_TEST_SUITE_P(Conditions, LossyUpload,
                         ::testing::Values(std::pair{0, Condition{"loss 1%", loss(0.01)}},
                                           std::pair{1, Condition{"loss 5%", loss(0.05)}},
                                           std::pair{2, Condition{"loss 20%", loss(0.20)}},
                                           std::pair{3, Condition{"duplication 10%", duplication()}},
                                           std::pair{4, Condition{"reordering and delay", reordering()}}),
                         [](const auto& param) { return "c" + std::to_string(param.param.first); });

}  // namespace
}  // namespace settings_test

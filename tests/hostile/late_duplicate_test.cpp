// A late duplicate of an acknowledgement, arriving after the next block went
// out, is no refusal of that block: the window and the command line both go on
// without a repeat. A unit that really refuses a block still gets it again.
// Through the relay (127.0.85.100-139), each case under a few seeds.
#include <QTemporaryDir>
#include <QTest>
#include <set>

#include "tests/cli/cli_harness.h"
#include "tests/hostile/relayed_unit.h"
#include "tests/settings/upload_fixture.h"

using namespace veltra;

namespace {

struct Case {
  const char* what;
  std::set<int> refused;  // block packets the unit refuses (1-based)
  int repeats;
};
const Case kCases[] = {{"late duplicates only", {}, 0}, {"late duplicates and the 5th block refused", {5}, 1}};
constexpr std::uint32_t kSeeds[] = {11, 12, 13};

sim::Faults refusing(const std::set<int>& blocks) {
  sim::Faults f;
  f.wrong_ack_at = blocks;
  return f;
}

std::string at(const char* prefix, std::size_t i) { return prefix + std::to_string(i); }

class LateDuplicateInWindow : public settings_test::UploadDialogTest {};

TEST_F(LateDuplicateInWindow, CostsNoRepeatWhileARealRefusalStillRepeats) {
  useClient("127.0.85.139", 300);
  const settings_test::Bytes file = settings_test::patternBytes(40 * 256 + 17, 5);
  const QString path = writeFile(QStringLiteral("site.wsf"), file);
  for (std::size_t s = 0; s < std::size(kSeeds); ++s) {
    relayed::RelayedUnit link(at("127.0.85.10", s), at("127.0.85.12", s), relayed::lateDuplicates(kSeeds[s]));
    showAndLoad(QString::fromStdString(at("127.0.85.10", s)));
    for (const Case& c : kCases) {
      const std::string where = std::string(c.what) + ", seed " + std::to_string(kSeeds[s]);
      link.unit().set_faults(refusing(c.refused));
      const std::size_t filesBefore = link.unit().files().size();
      const std::size_t packetsBefore = settings_test::blockPacketsReceived(link.unit());
      choose("openWebFileButton", path);
      settings_test::control<QPushButton>(*dialog, "sendWebFileButton")->click();
      EXPECT_EQ(boxTexts().join(QStringLiteral(" / ")).toStdString(), "File successfully transmited.") << where;
      EXPECT_EQ(settings_test::blockPacketsReceived(link.unit()) - packetsBefore,
                link::block_count(file.size()) + static_cast<std::size_t>(c.repeats))
          << where;
      ASSERT_TRUE(cli::harness::eventually([&] { return link.unit().files().size() == filesBefore + 1; })) << where;
      EXPECT_TRUE(link.unit().files().back().bytes == file) << where;
      QTest::qWait(20);  // the last late copies settle
    }
    EXPECT_GT(link.stats().from_unit.duplicated, 0u);
    dialog->close();
  }
}

TEST(LateDuplicateOnCommandLine, CostsNoRepeatWhileARealRefusalStillRepeats) {
  QTemporaryDir dir;
  const std::string path = dir.filePath(QStringLiteral("site.wsf")).toStdString();
  const settings_test::Bytes file = settings_test::patternBytes(40 * 256 + 17, 6);
  settings_test::writeBytes(QString::fromStdString(path), file);
  for (std::size_t s = 0; s < std::size(kSeeds); ++s) {
    relayed::RelayedUnit link(at("127.0.85.11", s), at("127.0.85.13", s), relayed::lateDuplicates(kSeeds[s]));
    for (const Case& c : kCases) {
      const std::string where = std::string(c.what) + ", seed " + std::to_string(kSeeds[s]);
      link.unit().set_faults(refusing(c.refused));
      const std::size_t filesBefore = link.unit().files().size();
      const auto r = cli::harness::veltra({"upload", at("127.0.85.11", s), "--wsf", path, "--json"});
      EXPECT_EQ(r.code, 0) << where << r.err;
      EXPECT_NE(r.out.find("\"repeats\":" + std::to_string(c.repeats) + ","), std::string::npos) << where << r.out;
      ASSERT_TRUE(cli::harness::eventually([&] { return link.unit().files().size() == filesBefore + 1; })) << where;
      EXPECT_TRUE(link.unit().files().back().bytes == file) << where;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GT(link.stats().from_unit.duplicated, 0u);
  }
}

}  // namespace

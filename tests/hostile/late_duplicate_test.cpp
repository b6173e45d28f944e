// A late duplicate of an acknowledgement, arriving after the next block went
// out, is no refusal of that block: the window and the command line both go on
// without a repeat. A unit that really refuses a block still gets it again.
// Through the relay, each case under a few seeds.
#include <QTemporaryDir>
#include <set>

#include "tests/cli/cli_harness.h"
#include "tests/hostile/relayed_unit.h"
#include "tests/settings/upload_fixture.h"
#include "tests/support/loopback.h"
#include "tests/support/wait.h"

using namespace veltra;

namespace {

// `repeats` is the number of extra block packets the case expects beyond the file's block count.
struct Case {
  const char* what;
  std::set<int> refused;  // block packets the unit refuses (1-based)
  int repeats;
};
// With no refusals no block may go twice. Refusing the 5th block packet once must cost exactly one
// repeat, even with late duplicates arriving.
const Case kCases[] = {{"late duplicates only", {}, 0}, {"late duplicates and the 5th block refused", {5}, 1}};
constexpr std::uint32_t kSeeds[] = {11, 12, 13};

// Blocks listed in `wrong_ack_at` are answered wrongly by the simulated unit; an empty set clears
// any refusal from the case before.
sim::Faults refusing(const std::set<int>& blocks) {
  sim::Faults f;
  f.wrong_ack_at = blocks;
  return f;
}

class LateDuplicateInWindow : public settings_test::UploadDialogTest {};

TEST_F(LateDuplicateInWindow, CostsNoRepeatWhileARealRefusalStillRepeats) {
  useClient(net.at(100), 300);
  // 40 full 256-byte blocks plus 17 bytes, so the last block is a short one.
  const settings_test::Bytes file = settings_test::patternBytes(40 * 256 + 17, 5);
  const QString path = writeFile(QStringLiteral("site.wsf"), file);
  for (std::size_t s = 0; s < std::size(kSeeds); ++s) {
    const int n = static_cast<int>(s);
    // Each seed gets its own relay and unit address (1+n and 11+n), so late copies from one seed's
    // link cannot reach the next.
    relayed::RelayedUnit link(net.at(1 + n), net.at(11 + n), relayed::lateDuplicates(kSeeds[s]));
    showAndLoad(net.text(1 + n));
    for (const Case& c : kCases) {
      const std::string where = std::string(c.what) + ", seed " + std::to_string(kSeeds[s]);
      link.unit().set_faults(refusing(c.refused));
      // The unit keeps files and counts across both cases of a seed, so each case measures only
      // its own difference.
      const std::size_t filesBefore = link.unit().files().size();
      const std::size_t packetsBefore = settings_test::blockPacketsReceived(link.unit());
      choose("openWebFileButton", path);
      settings_test::control<QPushButton>(*dialog, "sendWebFileButton")->click();
      EXPECT_EQ(boxTexts().join(QStringLiteral(" / ")).toStdString(), "File successfully transmited.") << where;
      // A late duplicate taken for a refusal would resend a block and push this count above
      // block_count plus the case's repeats.
      EXPECT_EQ(settings_test::blockPacketsReceived(link.unit()) - packetsBefore,
                link::block_count(file.size()) + static_cast<std::size_t>(c.repeats))
          << where;
      // The upload reports success before the unit's stored files are checked, so this waits for
      // the new file to appear.
      ASSERT_TRUE(tests::wait_until([&] { return link.unit().files().size() == filesBefore + 1; })) << where;
      EXPECT_TRUE(link.unit().files().back().bytes == file) << where;
      // The last late copies of this upload go before the next one starts.
      EXPECT_TRUE(tests::wait_until([&] { return link.idle(); })) << where;
    }
    // A seed whose relay produced no duplicate would not test anything, so at least one must have
    // been duplicated.
    EXPECT_GT(link.stats().from_unit.duplicated, 0u);
    dialog->close();
  }
}

TEST(LateDuplicateOnCommandLine, CostsNoRepeatWhileARealRefusalStillRepeats) {
  QTemporaryDir dir;
  const std::string path = dir.filePath(QStringLiteral("site.wsf")).toStdString();
  const settings_test::Bytes file = settings_test::patternBytes(40 * 256 + 17, 6);
  settings_test::writeBytes(QString::fromStdString(path), file);
  const tests::Block net = tests::fresh_block();
  for (std::size_t s = 0; s < std::size(kSeeds); ++s) {
    const int n = static_cast<int>(s);
    relayed::RelayedUnit link(net.at(1 + n), net.at(11 + n), relayed::lateDuplicates(kSeeds[s]));
    for (const Case& c : kCases) {
      const std::string where = std::string(c.what) + ", seed " + std::to_string(kSeeds[s]);
      link.unit().set_faults(refusing(c.refused));
      const std::size_t filesBefore = link.unit().files().size();
      // Uses the same seeds and cases as the window test, through the command line with JSON
      // output.
      const auto r = cli::harness::veltra({"upload", net.at(1 + n), "--wsf", path, "--json"});
      EXPECT_EQ(r.code, 0) << where << r.err;
      // The trailing comma keeps "repeats":1 from also matching a value such as 10.
      EXPECT_NE(r.out.find("\"repeats\":" + std::to_string(c.repeats) + ","), std::string::npos) << where << r.out;
      ASSERT_TRUE(tests::wait_until([&] { return link.unit().files().size() == filesBefore + 1; })) << where;
      EXPECT_TRUE(link.unit().files().back().bytes == file) << where;
      EXPECT_TRUE(tests::wait_until([&] { return link.idle(); })) << where;
    }
    EXPECT_GT(link.stats().from_unit.duplicated, 0u);
  }
}

}  // namespace

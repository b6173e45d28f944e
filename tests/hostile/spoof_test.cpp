// A second host answers in the unit's place, before the unit does, during
// discovery by IP and the settings load: its datagrams are dropped, and
// nothing it sends reaches the unit list, a field or the client log.
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "tests/hostile/reply_lines.h"
#include "tests/hostile/spoofer.h"
#include "tests/settings/dialog_fixture.h"
#include "tests/settings/upload_fixture.h"
#include "tests/support/wait.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"

using namespace veltra;

namespace settings_test {
namespace {

using hostile_test::Spoofer;

// What the spoofer sends in one go: every setting, a presence answer, three acknowledgements.
const int kBurst = static_cast<int>(link::settings_in_load_order().size()) + 4;

class SpoofTest : public DialogTest {
 protected:
  sim::SimUnit& slowUnit(const std::string& address) {
    sim::Faults slow;
    slow.delay_ms = 40;  // the spoofer always answers first
    return units.start(address, sim::default_settings(), slow);
  }
  void expectNoTrace(const QString& spooferAddress) {
    const QString log = mainWindow->logLines().join('\n');
    EXPECT_FALSE(log.contains(QString::fromLatin1(hostile_test::kForgedQueryText))) << log.toStdString();
    EXPECT_FALSE(log.contains(spooferAddress)) << log.toStdString();
  }
};

TEST_F(SpoofTest, DiscoveryByIpListsAndLogsOnlyTheUnit) {
  sim::SimUnit& unit = slowUnit(net.at(1));
  Spoofer spoofer(net.at(2), unit);
  ASSERT_TRUE(spoofer.bound());
  mainWindow->client().set_local_address(QHostAddress(net.text(3)));
  mainWindow->show();
  for (int i = 0; i < 5; ++i) {
    control<QLineEdit>(*mainWindow, "ipAddressEdit")->setText(net.text(1));
    control<QPushButton>(*mainWindow, "selectByIpButton")->click();
    // Unsolicited forgeries arrive between the presses: a whole burst of them.
    const int before = spoofer.sent();
    ASSERT_TRUE(tests::wait_until([&] { return spoofer.sent() >= before + kBurst; }));
  }
  auto* grid = control<QTableWidget>(*mainWindow, "unitList");
  ASSERT_EQ(grid->rowCount(), 2);
  EXPECT_EQ(grid->item(0, 0)->text(), net.text(1));
  const QStringList lines = hostile_test::replyLines(*mainWindow);
  ASSERT_EQ(lines.size(), 5);
  for (const QString& line : lines) EXPECT_TRUE(line.contains(QStringLiteral("VELTRA unit"))) << line.toStdString();
  expectNoTrace(net.text(2));
  EXPECT_GT(spoofer.sent(), 5 * 17);
  EXPECT_TRUE(ui::testing::takeShownBoxes().empty());
}

TEST_F(SpoofTest, SettingsLoadShowsOnlyTheUnitsValues) {
  sim::SimUnit& unit = slowUnit(net.at(11));
  Spoofer spoofer(net.at(12), unit);
  ASSERT_TRUE(spoofer.bound());
  useClient(net.at(13), 300);
  dialog->applyReply(link::BlockAckReply{4242});
  for (int i = 0; i < 2; ++i) {
    showAndLoad(net.text(11));
    EXPECT_EQ(shownSettings(*dialog), sim::default_settings());
    EXPECT_EQ(dialog->ackedBlock(), 4242);  // the spoofer's acknowledgements went nowhere
    control<QPushButton>(*dialog, "cancelButton")->click();
  }
  EXPECT_GT(spoofer.sent(), 2 * 14 * 17);
  expectNoTrace(net.text(12));
  EXPECT_TRUE(ui::testing::takeShownBoxes().empty());
}

TEST_F(SpoofTest, UploadTakesOnlyTheUnitsAcknowledgements) {
  // The spoofer acknowledges every block, and the next one, before the unit
  // does; were one taken, blocks would be skipped or repeated.
  sim::SimUnit& unit = slowUnit(net.at(21));
  useClient(net.at(23), 500);
  showAndLoad(net.text(21));
  Spoofer spoofer(net.at(22), unit);
  ASSERT_TRUE(spoofer.bound());
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("site.wsf"));
  Bytes file(6 * 256 + 9);
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i * 5 + i / 256);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(reinterpret_cast<const char*>(file.data()), static_cast<qint64>(file.size()));
  f.close();

  ui::testing::presetFileDialogs(true);
  ui::testing::presetNextFileAnswer({path});
  control<QPushButton>(*dialog, "openWebFileButton")->click();
  control<QPushButton>(*dialog, "sendWebFileButton")->click();
  ui::testing::presetFileDialogs(false);

  const auto boxes = ui::testing::takeShownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QStringLiteral("File successfully transmited."));
  ASSERT_EQ(unit.files().size(), 1u);
  EXPECT_TRUE(unit.files()[0].bytes == file);
  EXPECT_TRUE(unit.files()[0].block_sums_ok && unit.files()[0].whole_sum_ok);
  EXPECT_EQ(dialog->ackedBlock(), 513 + 6);                    // the unit's acknowledgement of the last block
  EXPECT_EQ(blockPacketsReceived(unit), 7u);                   // no block went twice
  EXPECT_EQ(shownSettings(*dialog), sim::default_settings());  // forged setting replies went nowhere
  EXPECT_GT(spoofer.sent(), 7 * 17);
  expectNoTrace(net.text(22));
}

}  // namespace
}  // namespace settings_test

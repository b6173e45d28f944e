// Upload as the operator does it: the form checks the file before anything
// is sent, the canary units go first and hold the others back when one fails,
// and "Retry failed" then takes exactly the units that did not get the file.
#include <QCryptographicHash>
#include <QRadioButton>
#include <QSpinBox>

#include "fleet_window/audit_dialog.h"
#include "fleet_window/upload_dialog.h"
#include "tests/fleet_window/units_fixture.h"

namespace fleet_window_test {
namespace {

using veltra::fleet_window::UploadDialog;

class UploadTest : public UnitsTest {
 protected:
  // Opens the form on the selected units, names the file and presses Upload.
  UploadDialog* uploadFile(const QString& path) {
    control<QPushButton>("uploadButton")->click();
    auto* form = window->findChild<UploadDialog*>();
    EXPECT_NE(form, nullptr);
    if (!form) return nullptr;
    veltra_test::control<QLineEdit>(*form, "fileEdit")->setText(path);
    veltra_test::control<QPushButton>(*form, "uploadButton")->click();
    return form;
  }
};

TEST_F(UploadTest, AFailingCanaryHoldsBackTheOthersAndRetryTakesThemAll) {
  startUnits(136, 3);
  findOn(QStringLiteral("127.0.136.1-127.0.136.3"));
  ASSERT_EQ(window->model().rowCount(), 3);
  window->table().sortByColumn(FleetModel::AddressColumn, Qt::AscendingOrder);
  window->table().selectAll();
  control<QSpinBox>("canarySpin")->setValue(1);
  // The first unit names a wrong block in every answer: the upload fails there.
  veltra::sim::Faults wrongAcks;
  wrongAcks.wrong_ack_every = 1;
  units[0]->set_faults(wrongAcks);
  for (auto& unit : units) unit->clear_received();  // the find's questions
  const QByteArray image(3000, 'S');
  const QString file = writeFile("system.bin", image);

  ASSERT_NE(uploadFile(file), nullptr);
  waitForRun();
  EXPECT_EQ(cell(macOf(0), FleetModel::StateColumn),
            QStringLiteral("failed: Abort! Retried 3 times, but Checksum Error."));
  for (std::size_t i : {1u, 2u}) {
    EXPECT_TRUE(cell(macOf(i), FleetModel::StateColumn).startsWith(QStringLiteral("not started")))
        << cell(macOf(i), FleetModel::StateColumn).toStdString();
    EXPECT_EQ(units[i]->received().size(), 0u) << i;  // not even announced
  }
  keepScreenshot(*window, "fleet-window-canary.png");
  EXPECT_TRUE(
      status().startsWith(QStringLiteral("Upload of system.bin: 0 of 3 units took it; 1 failed, 2 not started (")))
      << status().toStdString();

  // Mended, the failed and the held-back units go again, all of them, and
  // the form offers the same file; it names the canary, as the run takes it.
  units[0]->set_faults({});
  window->table().clearSelection();
  control<QPushButton>("retryButton")->click();
  ASSERT_EQ(window->selectedKeys().size(), 3);
  control<QPushButton>("uploadButton")->click();
  auto* form = window->findChild<UploadDialog*>();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(veltra_test::control<QLineEdit>(*form, "fileEdit")->text(), file);
  EXPECT_TRUE(veltra_test::control<QRadioButton>(*form, "systemRadio")->isChecked());
  const QString rules = veltra_test::control<QLabel>(*form, "runLabel")->text();
  EXPECT_TRUE(rules.contains(
      QStringLiteral("the canary first: 127.0.136.1 (%1); the others only if none of them fails").arg(macOf(0))))
      << rules.toStdString();
  veltra_test::control<QPushButton>(*form, "uploadButton")->click();
  waitForRun();
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cell(macOf(i), FleetModel::StateColumn), QStringLiteral("done: File successfully transmited."));
    const auto files = units[i]->files();
    ASSERT_FALSE(files.empty());
    EXPECT_TRUE(files.back().system);
    EXPECT_EQ(files.back().bytes, veltra::link::Bytes(image.begin(), image.end()));
  }
  EXPECT_EQ(status(),
            QStringLiteral("Upload of system.bin: 3 of 3 units took it; each unit's upload is in the audit log."));

  // Which unit got which file, and how it ended: in the audit log, beside the writes.
  control<QPushButton>("auditButton")->click();
  auto* audit = window->findChild<veltra::fleet_window::AuditDialog*>();
  ASSERT_NE(audit, nullptr);
  auto* records = veltra_test::control<QTreeWidget>(*audit, "auditList");
  ASSERT_EQ(records->topLevelItemCount(), 4);  // one failed, then three that took it; the two held back never started
  const QString digest =
      QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex().left(12));
  const QTreeWidgetItem* failed = records->topLevelItem(0);
  EXPECT_EQ(failed->text(1), QStringLiteral("veltra-fleet"));
  EXPECT_EQ(failed->text(3), QStringLiteral("127.0.136.1"));
  EXPECT_EQ(failed->text(5), QStringLiteral("upload system"));
  EXPECT_EQ(failed->text(6), QStringLiteral("system.bin (3000 bytes, sha256 %1)").arg(digest));
  EXPECT_EQ(failed->text(7), QStringLiteral("failed: Abort! Retried 3 times, but Checksum Error."));
  EXPECT_EQ(records->topLevelItem(3)->text(7), QStringLiteral("ok: File successfully transmited."));
  keepScreenshot(*audit, "fleet-audit-uploads.png");
}

TEST_F(UploadTest, ASilentCanarySaysItIsSendingAgainAndNothingIsCalledUploaded) {
  startUnits(151, 2);
  findOn(QStringLiteral("127.0.151.1-127.0.151.2"));
  ASSERT_EQ(window->model().rowCount(), 2);
  window->table().sortByColumn(FleetModel::AddressColumn, Qt::AscendingOrder);
  window->table().selectAll();
  control<QSpinBox>("canarySpin")->setValue(1);
  veltra::sim::Faults silent;
  silent.silent = true;
  units[0]->set_faults(silent);
  ASSERT_NE(uploadFile(writeFile("fw.bin", QByteArray(2000, 'F'))), nullptr);
  // No acknowledgement for seconds: the row says what the upload is doing meanwhile.
  QTRY_VERIFY_WITH_TIMEOUT(cell(macOf(0), FleetModel::StateColumn).contains(QStringLiteral("no acknowledgement for")),
                           10000);
  EXPECT_TRUE(
      cell(macOf(0), FleetModel::StateColumn).startsWith(QStringLiteral("uploading 0 %: no acknowledgement for ")))
      << cell(macOf(0), FleetModel::StateColumn).toStdString();
  EXPECT_TRUE(cell(macOf(0), FleetModel::StateColumn).endsWith(QStringLiteral(" s, sending again")));
  control<QPushButton>("stopButton")->click();
  waitForRun();
  // The summary names what came of the units; no file was uploaded.
  EXPECT_TRUE(status().startsWith(QStringLiteral("Upload of fw.bin: 0 of 2 units took it; ")))
      << status().toStdString();
  EXPECT_TRUE(cell(macOf(0), FleetModel::StateColumn).startsWith(QStringLiteral("stopped")) ||
              cell(macOf(0), FleetModel::StateColumn).startsWith(QStringLiteral("silent")))
      << cell(macOf(0), FleetModel::StateColumn).toStdString();
  EXPECT_EQ(units[1]->files().size(), 0u);
}

TEST_F(UploadTest, AFileThatCannotBeSentKeepsTheFormOpenAndSendsNothing) {
  startUnits(137, 1);
  findOn(QStringLiteral("127.0.137.1/32"));
  ASSERT_EQ(window->model().rowCount(), 1) << status().toStdString();
  window->table().selectAll();
  units[0]->clear_received();
  const struct {
    const char* name;
    QByteArray bytes;  // empty: the file is not there
    const char* says;
  } cases[] = {
      {"gone.bin", {}, "gone.bin"},
      {"big.bin", QByteArray(135000, 'x'), "under 135000 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = c.bytes.isEmpty() ? dataFile(c.name) : writeFile(c.name, c.bytes);
    UploadDialog* form = uploadFile(path);
    ASSERT_NE(form, nullptr);
    const auto boxes = veltra::ui::testing::takeShownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QString::fromLatin1(c.says))) << boxes[0].text.toStdString();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(window->session().busy());
    form->reject();
    QTRY_VERIFY(window->findChild<UploadDialog*>() == nullptr);
  }
  EXPECT_EQ(units[0]->received().size(), 0u);
}

}  // namespace
}  // namespace fleet_window_test

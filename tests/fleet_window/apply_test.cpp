// Apply as the operator does it: the form, the preview (nothing written
// before it is confirmed, identity kept where the document does not belong),
// the write with its read-back, and a write stopped or met by silence midway.
#include <QCheckBox>
#include <QRadioButton>
#include <QRegularExpression>

#include "tests/fleet_window/units_fixture.h"
#include "ui/ipv4_edit.h"

namespace fleet_window_test {
namespace {

using veltra::link::Code;

class ApplyTest : public UnitsTest {
 protected:
  QTreeWidgetItem* previewOf(PreviewDialog& preview, const QString& host) {
    auto* tree = veltra_test::control<QTreeWidget>(preview, "previewTree");
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      if (tree->topLevelItem(i)->text(0).startsWith(host)) return tree->topLevelItem(i);
    ADD_FAILURE() << "no preview for " << host.toStdString();
    return nullptr;
  }
  // Flattens each child into "KEY old -> new" from its three columns; a null unit gives an empty
  // list, so a missed preview fails the comparison instead of crashing.
  static QStringList changesOf(QTreeWidgetItem* unit) {
    QStringList out;
    for (int i = 0; unit && i < unit->childCount(); ++i)
      out << unit->child(i)->text(0) + QLatin1Char(' ') + unit->child(i)->text(1) + QStringLiteral(" -> ") +
                 unit->child(i)->text(2);
    return out;
  }
  // Clicks Write, then waits for the run to start before waiting for it to end.
  void write(PreviewDialog& preview) {
    veltra_test::control<QPushButton>(preview, "writeButton")->click();
    // Busy, or a status no longer starting with "Preview", shows the run has begun; without this
    // wait, waitForRun could return before anything was sent.
    QTRY_VERIFY_WITH_TIMEOUT(window->session().busy() || !status().startsWith(QStringLiteral("Preview")), 5000);
    waitForRun();
  }
};

TEST_F(ApplyTest, ADocumentIsPreviewedFirstAndKeepsTheIdentityOfTheUnitsItDoesNotComeFrom) {
  startUnits(132, 3);
  findOn(QStringLiteral("127.0.132.1-127.0.132.3"));
  ASSERT_EQ(window->model().rowCount(), 3);
  // An export of the first unit, its name and NTP server edited.
  const QString document =
      writeFile("hall-1.json", QStringLiteral(R"({"host":"127.0.132.1","mac":"%1","settings":{"HOSTNAME":"hall-1",)"
                                              R"("NTP_SERVER":"10.0.0.2","MAC":"%1","STATIC_IP":"127.0.132.1"}})")
                                   .arg(macOf(0))
                                   .toUtf8());
  // All three rows are selected, so the first unit's document is also applied to the two units it
  // did not come from.
  window->table().selectAll();
  PreviewDialog* preview = previewWith([&](ApplyDialog& form) {
    veltra_test::control<QRadioButton>(form, "documentRadio")->click();
    veltra_test::control<QLineEdit>(form, "documentEdit")->setText(document);
  });
  ASSERT_NE(preview, nullptr);
  // Only the values that differ from the unit are listed; MAC and STATIC_IP match the first unit
  // already, so they do not appear.
  EXPECT_EQ(changesOf(previewOf(*preview, address(132, 1))),
            (QStringList{"HOSTNAME unit-1 -> hall-1", "NTP_SERVER 192.168.1.2 -> 10.0.0.2"}));
  for (int i : {2, 3}) {
    QTreeWidgetItem* other = previewOf(*preview, address(132, i));
    EXPECT_EQ(changesOf(other), QStringList{"NTP_SERVER 192.168.1.2 -> 10.0.0.2"}) << i;
    // For the other units the document's identity settings are left out, leaving NTP_SERVER as the
    // only change.
    EXPECT_EQ(other->text(1), QStringLiteral("1 change; keeps its own MAC, STATIC_IP, HOSTNAME")) << i;
  }
  EXPECT_EQ(veltra_test::control<QLabel>(*preview, "summaryLabel")->text(),
            QStringLiteral("3 of 3 units would change, 2 keep their own identity."));
  keepScreenshot(*preview, "fleet-preview.png");
  // Nothing goes out before the operator confirms.
  for (auto& unit : units) EXPECT_EQ(writesTo(*unit), 0u);

  write(*preview);
  EXPECT_EQ(status(), QStringLiteral("3 of 3 units written and confirmed; every write command is in the audit log."));
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(cell(macOf(i), FleetModel::StateColumn), QStringLiteral("done: read back: all settings match")) << i;
    // Each unit receives 13 write commands, the same count as the "of 13" in stopped and silent
    // states, although the preview listed only one or two changes.
    EXPECT_EQ(writesTo(*units[i]), 13u) << i;
    EXPECT_EQ(units[i]->settings().ntp_server, (veltra::link::Ipv4{10, 0, 0, 2})) << i;
  }
  EXPECT_EQ(units[0]->settings().hostname, "hall-1");
  // The second unit keeps its own name, so the document's HOSTNAME went to the first unit only.
  EXPECT_EQ(units[1]->settings().hostname, "unit-2");
  EXPECT_EQ(setting(macOf(0), Code::HOSTNAME), QStringLiteral("hall-1"));  // as read back
  // Each command is in the audit log, written by this program.
  const auto listing =
      window->session().auditRecords(std::vector<UnitRow>{window->model().unit(window->model().rowOf(macOf(1)))});
  ASSERT_TRUE(listing) << listing.error().toStdString();
  const QStringList& audit = listing->lines;
  // One audit line for each of the 13 commands sent to that unit.
  EXPECT_EQ(audit.size(), 13);
  EXPECT_TRUE(audit.filter(QStringLiteral("NTP_SERVER")).front().contains(QStringLiteral("veltra-fleet")));
}

TEST_F(ApplyTest, SuccessiveAddressesAreCheckedBeforeAnythingIsWritten) {
  startUnits(133, 3);
  findOn(QStringLiteral("127.0.133.1-127.0.133.3"));
  // Sorting by address makes the successive numbering follow .1, .2, .3, so unit i gets the start
  // address plus i minus 1.
  window->table().sortByColumn(FleetModel::AddressColumn, Qt::AscendingOrder);
  window->table().selectAll();
  const auto series = [&](const char* first) {
    // Captures the start address by value, so each call to series makes a separate form filler.
    return [first](ApplyDialog& form) {
      // The second time the form opens with the first time's choice.
      veltra_test::control<QCheckBox>(form, "staticIpChange")->setChecked(true);
      veltra_test::control<veltra::ui::Ipv4Edit>(form, "staticIpField")->setText(QString::fromLatin1(first));
      veltra_test::control<QCheckBox>(form, "successiveCheck")->setChecked(true);
    };
  };
  // From .2 on, the first unit would take the address the second answers from.
  PreviewDialog* refused = previewWith(series("127.0.133.2"));
  ASSERT_NE(refused, nullptr);
  // Write stays disabled, and the summary names the clashing address.
  EXPECT_FALSE(veltra_test::control<QPushButton>(*refused, "writeButton")->isEnabled());
  EXPECT_TRUE(veltra_test::control<QLabel>(*refused, "summaryLabel")->text().contains(QStringLiteral("127.0.133.2")));
  veltra_test::control<QPushButton>(*refused, "cancelButton")->click();
  // Polls until the dialog is destroyed, not just hidden.
  QTRY_VERIFY(window->findChild<PreviewDialog*>() == nullptr);  // closed and gone
  EXPECT_EQ(status(), QStringLiteral("Nothing was written."));

  // From .21 the units get .21, .22 and .23, which no unit holds, so the preview allows writing.
  PreviewDialog* preview = previewWith(series("127.0.133.21"));
  ASSERT_NE(preview, nullptr);
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(changesOf(previewOf(*preview, address(133, i))),
              QStringList{QStringLiteral("STATIC_IP 127.0.133.%1 -> 127.0.133.%2").arg(i).arg(20 + i)});
  write(*preview);
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(units[i]->settings().static_ip, (veltra::link::Ipv4{127, 0, 133, static_cast<std::uint8_t>(21 + i)}));
}

TEST_F(ApplyTest, ACancelledPreviewLeavesNoStateBehindAndTheFormKeepsItsValues) {
  startUnits(152, 2);
  findOn(QStringLiteral("127.0.152.1-127.0.152.2"));
  window->table().selectAll();
  // Ticking ntpChange leaves its field unticked, so NTP is set to off; together with MAIL_SMTP
  // that makes two changes.
  PreviewDialog* preview = previewWith([](ApplyDialog& form) {
    veltra_test::control<QCheckBox>(form, "mailSmtpChange")->click();
    veltra_test::control<QLineEdit>(form, "mailSmtpField")->setText(QStringLiteral("mail.hall"));
    veltra_test::control<QCheckBox>(form, "ntpChange")->click();
  });
  ASSERT_NE(preview, nullptr);
  // While the preview is open the rows say it was only a preview.
  EXPECT_EQ(cell(macOf(0), FleetModel::StateColumn), QStringLiteral("previewed: 2 changes would be written"));
  veltra_test::control<QPushButton>(*preview, "cancelButton")->click();
  QTRY_VERIFY(window->findChild<PreviewDialog*>() == nullptr);
  // Cancelling clears the "previewed" state from every row.
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(cell(macOf(i), FleetModel::StateColumn), QString()) << i;
  for (auto& unit : units) EXPECT_EQ(writesTo(*unit), 0u);

  // The form opens again as it was left.
  control<QPushButton>("applyButton")->click();
  auto* form = window->findChild<ApplyDialog*>();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(veltra_test::control<QCheckBox>(*form, "mailSmtpChange")->isChecked());
  EXPECT_EQ(veltra_test::control<QLineEdit>(*form, "mailSmtpField")->text(), QStringLiteral("mail.hall"));
  EXPECT_TRUE(veltra_test::control<QLineEdit>(*form, "mailSmtpField")->isEnabled());
  EXPECT_TRUE(veltra_test::control<QCheckBox>(*form, "ntpChange")->isChecked());
  EXPECT_FALSE(veltra_test::control<QCheckBox>(*form, "ntpField")->isChecked());
  EXPECT_FALSE(veltra_test::control<QCheckBox>(*form, "gatewayChange")->isChecked());
  // Exactly the two ticked settings, MAIL_SMTP and NTP, are in the form's input.
  EXPECT_EQ(form->input().values.size(), 2u);
  form->reject();
}

TEST_F(ApplyTest, TheFindingsLookAgainAfterAWrite) {
  startUnits(153, 2);
  findOn(QStringLiteral("127.0.153.1-127.0.153.2"));
  ASSERT_TRUE(cell(macOf(0), window->model().findingsColumn()).isEmpty());
  // The second unit is given the first one's STATIC_IP: both rows say so at once, without a Read.
  window->selectKeys({macOf(1)});
  PreviewDialog* preview = previewWith([](ApplyDialog& form) {
    veltra_test::control<QCheckBox>(form, "staticIpChange")->setChecked(true);
    veltra_test::control<veltra::ui::Ipv4Edit>(form, "staticIpField")->setText(QStringLiteral("127.0.153.1"));
  });
  ASSERT_NE(preview, nullptr);
  // The read-back after the write brings in the new STATIC_IP without a separate Read.
  write(*preview);
  EXPECT_EQ(cell(macOf(1), FleetModel::StateColumn), QStringLiteral("done: read back: all settings match"));
  for (std::size_t i = 0; i < 2; ++i)
    EXPECT_TRUE(cell(macOf(i), window->model().findingsColumn()).contains(QStringLiteral("127.0.153.1")))
        << i << ": " << cell(macOf(i), window->model().findingsColumn()).toStdString();
}

TEST_F(ApplyTest, StopEndsEveryWriteBetweenTwoCommandsAndRetrySelectsThoseUnits) {
  startUnits(134, 3);
  findOn(QStringLiteral("127.0.134.1-127.0.134.3"));
  window->table().selectAll();
  PreviewDialog* preview = previewWith([](ApplyDialog& form) {
    veltra_test::control<QCheckBox>(form, "ntpChange")->click();  // NTP off
  });
  ASSERT_NE(preview, nullptr);
  veltra_test::control<QPushButton>(*preview, "writeButton")->click();
  // Once a unit is a few commands in, Esc stops the run as the Stop button does.
  QTRY_VERIFY_WITH_TIMEOUT(
      window->model().unit(0).state.kind == Kind::Writing && window->model().unit(0).state.done >= 3, 10000);
  keepScreenshot(*window, "fleet-window-writing.png");
  // Esc goes to the active window, so the window is activated and the test waits for that before
  // the key press.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QTest::keyClick(window.get(), Qt::Key_Escape);
  waitForRun();
  EXPECT_TRUE(status().contains(QStringLiteral("3 stopped"))) << status().toStdString();
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const RowState state = window->model().unit(window->model().rowOf(macOf(i))).state;
    EXPECT_EQ(state.kind, Kind::Stopped);
    // What the row says went out is what the unit received, and not all of it.
    QRegularExpressionMatch sent = QRegularExpression(QStringLiteral("after (\\d+) of 13")).match(state.reason);
    ASSERT_TRUE(sent.hasMatch()) << state.reason.toStdString();
    EXPECT_LT(sent.captured(1).toInt(), 13);
    // A command already sent may still be arriving, so the test waits up to 2 s for the unit's
    // count to equal the number on the row.
    EXPECT_TRUE(QTest::qWaitFor([&] { return writesTo(*units[i]) == sent.captured(1).toUInt(); }, 2000));
  }
  // With the selection cleared, the three rows selected afterwards can only come from Retry.
  window->table().clearSelection();
  control<QPushButton>("retryButton")->click();
  EXPECT_EQ(window->selectedKeys().size(), 3);
}

TEST_F(ApplyTest, AUnitThatFallsSilentInMidWriteSaysSoAndTheOthersGoOn) {
  startUnits(172, 3);
  findOn(QStringLiteral("127.0.172.1-127.0.172.3"));
  window->table().selectAll();
  PreviewDialog* preview = previewWith([](ApplyDialog& form) {
    veltra_test::control<QCheckBox>(form, "dhcpChange")->click();
    veltra_test::control<QCheckBox>(form, "dhcpField")->click();  // DHCP on
  });
  ASSERT_NE(preview, nullptr);
  veltra_test::control<QPushButton>(*preview, "writeButton")->click();
  // The row is found by MAC, so the check follows the second unit wherever sorting puts it.
  const int second = window->model().rowOf(macOf(1));
  QTRY_VERIFY_WITH_TIMEOUT(
      window->model().unit(second).state.kind == Kind::Writing && window->model().unit(second).state.done >= 3, 10000);
  veltra::sim::Faults silent;
  silent.silent = true;
  // Silences the second unit once it is at least 3 commands into its write, while the other two
  // keep going.
  units[1]->set_faults(silent);
  waitForRun();
  // The expected state counts all 13 commands, and it says silent rather than failed.
  EXPECT_EQ(cell(macOf(1), FleetModel::StateColumn), QStringLiteral("silent after 13 of 13"));
  EXPECT_EQ(cell(macOf(0), FleetModel::StateColumn), QStringLiteral("done: read back: all settings match"));
  EXPECT_EQ(cell(macOf(2), FleetModel::StateColumn), QStringLiteral("done: read back: all settings match"));
  window->table().clearSelection();
  control<QPushButton>("retryButton")->click();
  // Retry selects only the unit that fell silent; the two that finished are left out.
  EXPECT_EQ(window->selectedKeys(), QStringList{macOf(1)});
}

}  // namespace
}  // namespace fleet_window_test

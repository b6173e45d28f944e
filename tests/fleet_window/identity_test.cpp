// A row is a unit, known by its MAC: when another unit answers at a row's
// address, nothing meant for the row reaches it (its own log shows it), the
// row keeps its own facts, and the unit that answered gets a row of its own.
// Units that swap places, are replaced by others, or answer only part of a
// read stay who they are; and what the apply form and the find row refuse,
// they refuse as veltra does, in its words.
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTreeWidget>

#include "fleet_window/upload_dialog.h"
#include "tests/fleet_window/units_fixture.h"
#include "ui/ipv4_edit.h"

namespace fleet_window_test {
namespace {

using veltra::fleet_window::UploadDialog;
using veltra::link::Code;

// A program of the build, by its path from the test's own folder.
QString program(const char* fromHere) {
  return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QString::fromUtf8(fromHere));
}

// A simulated unit as a program of its own, with its own log of every
// datagram it received.
class SimProcess {
 public:
  SimProcess(const QString& folder, const QString& address, const QString& mac, const QString& hostname)
      : log_(folder + QStringLiteral("/sim-") + address + QStringLiteral(".log")) {
    const QString settings = folder + QStringLiteral("/sim-") + address + QStringLiteral(".txt");
    QFile file(settings);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("MAC=%1\nHOSTNAME=%2\n").arg(mac, hostname).toUtf8());
    file.close();
    process_.start(program(VELTRA_SIM_PROGRAM), {QStringLiteral("--address"), address, QStringLiteral("--settings"),
                                                 settings, QStringLiteral("--log"), log_});
    EXPECT_TRUE(process_.waitForStarted(30000)) << process_.errorString().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return log().contains(QStringLiteral("listening")); }, 30000))
        << "veltra-sim at " << address.toStdString() << " did not start";
  }
  ~SimProcess() {
    process_.kill();
    process_.waitForFinished(30000);
  }
  QString log() const {
    QFile file(log_);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  // Its log shows no write command and no upload.
  bool untouched() const {
    static const QRegularExpression sent(QStringLiteral(" write |NEWSYSTEM|NEWWEB|SYSBLOCK|WEBBLOCK"));
    return !log().contains(sent);
  }

 private:
  QString log_;
  QProcess process_;
};

class IdentityTest : public UnitsTest {
 protected:
  // A new window, as after a restart: the table as the last find left it.
  void reopen() {
    window = std::make_unique<FleetWindow>();
    window->show();
    control<QCheckBox>("adaptersCheck")->setChecked(false);
  }
  QStringList macsInTable() {
    QStringList macs;
    for (const UnitRow& row : window->model().rows()) macs << row.unit.mac;
    return macs;
  }
};

TEST_F(IdentityTest, AUnitReplacedAtItsAddressIsRefusedForItsRowAndTheUnitThereGetsNothing) {
  startUnits(154, 2);
  findOn(QStringLiteral("127.0.154.1-127.0.154.2"));
  ASSERT_EQ(window->model().rowCount(), 2);
  const QString r = macOf(0);
  const QString s = QStringLiteral("02-00-00-01-84-99");
  stopUnit(0);
  SimProcess other(folder(), address(154, 1), s, QStringLiteral("other"));
  const QString refusal = QStringLiteral("a different unit answers at 127.0.154.1 (MAC %1, not %2)").arg(s, r);

  // Upload on R's row: refused, nothing of the file sent.
  window->selectKeys({r});
  control<QPushButton>("uploadButton")->click();
  auto* upload = window->findChild<UploadDialog*>();
  ASSERT_NE(upload, nullptr);
  veltra_test::control<QLineEdit>(*upload, "fileEdit")->setText(writeFile("fw.bin", QByteArray(1500, 'F')));
  veltra_test::control<QPushButton>(*upload, "uploadButton")->click();
  waitForRun();
  EXPECT_EQ(cell(r, FleetModel::StateColumn),
            QStringLiteral("failed: ") + refusal + QStringLiteral("; nothing uploaded"));
  EXPECT_TRUE(status().startsWith(QStringLiteral("Upload of fw.bin: 0 of 1 unit took it; 1 failed")))
      << status().toStdString();
  // Its unit is not there: the row is offline, and the next action on it is refused before anything is sent.
  EXPECT_FALSE(window->model().unit(window->model().rowOf(r)).unit.online);
  control<QPushButton>("readButton")->click();
  auto boxes = veltra::ui::testing::takeShownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QStringLiteral("The selected unit is offline: the last find did not see it. Find it again "
                                          "first; nothing was sent."));

  // Read on R's row, in a window that has R where the last find saw it: R's
  // facts stay R's, and the unit that answered has a row of its own.
  reopen();
  window->selectKeys({r});
  runAndWait("readButton");
  EXPECT_EQ(cell(r, FleetModel::StateColumn), QStringLiteral("failed: ") + refusal);
  EXPECT_EQ(setting(r, Code::HOSTNAME), QStringLiteral("unit-1"));
  EXPECT_EQ(cell(r, FleetModel::MacColumn), r);
  EXPECT_EQ(setting(s, Code::HOSTNAME), QStringLiteral("other"));
  EXPECT_EQ(cell(s, FleetModel::AddressColumn), address(154, 1));
  EXPECT_EQ(macsInTable().count(r), 1);
  EXPECT_EQ(macsInTable().count(s), 1);
  EXPECT_EQ(window->selectedKeys(), QStringList{r});  // the selection stays with R, not with the unit at its address

  // Apply on R's row: the preview says whose unit answers, and offers nothing to write.
  reopen();
  window->selectKeys({r});
  PreviewDialog* preview =
      previewWith([](ApplyDialog& form) { veltra_test::control<QCheckBox>(form, "ntpChange")->click(); });
  ASSERT_NE(preview, nullptr);
  auto* tree = veltra_test::control<QTreeWidget>(*preview, "previewTree");
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->text(1),
            QStringLiteral("not written: ") + refusal + QStringLiteral("; nothing written"));
  EXPECT_FALSE(veltra_test::control<QPushButton>(*preview, "writeButton")->isEnabled());
  veltra_test::control<QPushButton>(*preview, "cancelButton")->click();

  // The other unit, unit X beside them, and R's row as a find then sees them.
  EXPECT_TRUE(other.untouched()) << other.log().toStdString();
  EXPECT_TRUE(other.log().contains(QStringLiteral("127.0.154.1")));  // it was asked, by its address
  findOn(QStringLiteral("127.0.154.1-127.0.154.2"));
  EXPECT_EQ(cell(r, FleetModel::StateColumn), QStringLiteral("offline"));
  EXPECT_EQ(cell(s, FleetModel::AddressColumn), address(154, 1));
  EXPECT_EQ(window->model().rowCount(), 3);
  EXPECT_EQ(window->selectedKeys(), QStringList{r});
  keepScreenshot(*window, "fleet-window-replaced.png");
}

TEST_F(IdentityTest, TwoUnitsThatSwapAddressesKeepTheirRows) {
  startUnits(155, 2);
  findOn(QStringLiteral("127.0.155.1-127.0.155.2"));
  const QString a = macOf(0);
  const QString b = macOf(1);
  window->selectKeys({a});
  const auto settingsA = units[0]->settings();
  const auto settingsB = units[1]->settings();
  stopUnit(0);
  restartUnit(1, address(155, 1), settingsB);
  restartUnit(0, address(155, 2), settingsA);

  // Read on both rows where they were: each row is refused, keeps its own
  // unit's facts, and follows its unit to where it answered.
  window->table().selectAll();
  runAndWait("readButton");
  for (const auto& [mac, now, hostname] :
       {std::tuple{a, address(155, 2), "unit-1"}, std::tuple{b, address(155, 1), "unit-2"}}) {
    SCOPED_TRACE(mac.toStdString());
    EXPECT_TRUE(cell(mac, FleetModel::StateColumn).startsWith(QStringLiteral("failed: a different unit answers at ")));
    EXPECT_EQ(cell(mac, FleetModel::AddressColumn), now);
    EXPECT_EQ(setting(mac, Code::HOSTNAME), QString::fromLatin1(hostname));
  }
  EXPECT_EQ(window->model().rowCount(), 2);
  for (auto& unit : units) EXPECT_EQ(writesTo(*unit), 0u);

  // A find then sees each where it is, in its own row, and the selection stays with A.
  window->selectKeys({a});
  findOn(QStringLiteral("127.0.155.1-127.0.155.2"));
  EXPECT_EQ(window->model().rowCount(), 2);
  EXPECT_EQ(cell(a, FleetModel::AddressColumn), address(155, 2));
  EXPECT_EQ(cell(b, FleetModel::AddressColumn), address(155, 1));
  EXPECT_EQ(cell(a, FleetModel::StateColumn), QStringLiteral("done"));
  EXPECT_EQ(setting(b, Code::HOSTNAME), QStringLiteral("unit-2"));
  EXPECT_EQ(window->selectedKeys(), QStringList{a});
  // And a write to A reaches A, at its new address.
  PreviewDialog* preview =
      previewWith([](ApplyDialog& form) { veltra_test::control<QCheckBox>(form, "ntpChange")->click(); });
  ASSERT_NE(preview, nullptr);
  veltra_test::control<QPushButton>(*preview, "writeButton")->click();
  QTRY_VERIFY_WITH_TIMEOUT(window->session().busy() || status().startsWith(QStringLiteral("1 of 1")), 5000);
  waitForRun();
  EXPECT_EQ(cell(a, FleetModel::StateColumn), QStringLiteral("done: read back: all settings match"));
  EXPECT_EQ(writesTo(*units[0]), 13u);
  EXPECT_EQ(writesTo(*units[1]), 0u);
}

TEST_F(IdentityTest, AUnitThatMovedIsFoundInItsOwnRowWithWhatCameOfItsRead) {
  startUnits(141, 1);
  findOn(QStringLiteral("127.0.141.1-127.0.141.9"));
  const QString key = macOf(0);
  window->selectKeys({key});
  restartUnit(0, address(141, 7), units[0]->settings());
  // Found first under its new address, then put into its own row, with its state.
  findOn(QStringLiteral("127.0.141.1-127.0.141.9"));
  ASSERT_EQ(window->model().rowCount(), 1);
  EXPECT_EQ(cell(key, FleetModel::AddressColumn), address(141, 7));
  EXPECT_EQ(cell(key, FleetModel::StateColumn), QStringLiteral("done"));
  EXPECT_EQ(window->selectedKeys(), QStringList{key});
}

TEST_F(IdentityTest, TheSelectionStaysWithItsUnitWhenOthersTakeTheAddresses) {
  startUnits(156, 3);
  findOn(QStringLiteral("127.0.156.1-127.0.156.3"));
  const QString chosen = macOf(1);
  window->selectKeys({chosen});
  // Every unit replaced by another at the same address.
  for (std::size_t i = 0; i < 3; ++i) {
    auto newcomer = units[i]->settings();
    newcomer.mac[3] = 0x77;
    restartUnit(i, address(156, static_cast<int>(i) + 1), newcomer);
  }
  findOn(QStringLiteral("127.0.156.1-127.0.156.3"));
  EXPECT_EQ(window->model().rowCount(), 6);
  EXPECT_EQ(window->selectedKeys(), QStringList{chosen});
  EXPECT_EQ(cell(chosen, FleetModel::StateColumn), QStringLiteral("offline"));
  EXPECT_EQ(setting(macOf(1), Code::HOSTNAME), QStringLiteral("unit-2"));  // the newcomer's own row
  // An upload now reaches nobody: the selected unit is not there.
  for (auto& unit : units) unit->clear_received();
  control<QPushButton>("uploadButton")->click();
  auto* upload = window->findChild<UploadDialog*>();
  ASSERT_NE(upload, nullptr);
  veltra_test::control<QLineEdit>(*upload, "fileEdit")->setText(writeFile("fw.bin", QByteArray(1500, 'F')));
  veltra_test::control<QPushButton>(*upload, "uploadButton")->click();
  const auto boxes = veltra::ui::testing::takeShownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("The selected unit is offline"))) << boxes[0].text.toStdString();
  EXPECT_FALSE(window->session().busy());
  for (auto& unit : units) EXPECT_EQ(unit->received().size(), 0u);
}

TEST_F(IdentityTest, APartialReadKeepsWhatWasKnownAsNotConfirmed) {
  startUnits(157, 1);
  findOn(QStringLiteral("127.0.157.1/32"));
  const QString key = macOf(0);
  const QDateTime found = window->model().unit(0).unit.last_seen;
  FleetModel& model = window->model();
  const auto column = [&](Code c) { return model.columnOf(*veltra::link::find_setting(c)); };
  // The unit answers its name and its MAC, then nothing of its addresses and mail.
  veltra::sim::Faults faults;
  for (Code c : {Code::GATEWAY, Code::NETMASK, Code::STATIC_IP, Code::NTP_SERVER, Code::MAIL_NAME, Code::MAIL_SMTP,
                 Code::MAIL_RCPT})
    faults.ignore_codes.insert(veltra::link::read_code(c));
  units[0]->set_faults(faults);
  auto changed = units[0]->settings();
  changed.hostname = "renamed";
  units[0]->set_settings(changed);
  window->selectKeys({key});
  const QDateTime asked = QDateTime::currentDateTimeUtc();
  runAndWait("readButton");
  const QDateTime ended = QDateTime::currentDateTimeUtc();

  EXPECT_EQ(cell(key, FleetModel::StateColumn), QStringLiteral("failed: some settings did not answer"));
  const int row = model.rowOf(key);
  ASSERT_GE(row, 0);
  EXPECT_EQ(setting(key, Code::HOSTNAME), QStringLiteral("renamed"));  // answered now
  EXPECT_FALSE(model.index(row, column(Code::HOSTNAME)).data(Qt::FontRole).isValid());
  for (Code c : {Code::GATEWAY, Code::STATIC_IP}) {
    const QModelIndex kept = model.index(row, column(c));
    EXPECT_FALSE(kept.data().toString().isEmpty()) << column(c);  // as last read
    EXPECT_TRUE(kept.data(Qt::FontRole).value<QFont>().italic()) << column(c);
    EXPECT_TRUE(kept.data(Qt::ToolTipRole).toString().contains(QStringLiteral("did not confirm"))) << column(c);
  }
  EXPECT_EQ(setting(key, Code::GATEWAY), QStringLiteral("127.0.157.254"));
  // Last seen: its last answer, during this read, not the read's end.
  const QDateTime seen = model.unit(row).unit.last_seen;
  EXPECT_GT(seen, found);
  EXPECT_GE(seen.toMSecsSinceEpoch(), asked.toMSecsSinceEpoch() - 1000);
  EXPECT_LT(seen.toMSecsSinceEpoch(), ended.toMSecsSinceEpoch() - 500)
      << "the unanswered reads took their time after it";
  window->table().scrollTo(window->sortedView().mapFromSource(model.index(row, column(Code::GATEWAY))));
  keepScreenshot(*window, "fleet-window-partial-read.png");

  // Without its MAC the answer cannot be told to be this unit's: nothing of it is taken.
  faults.ignore_codes.insert(veltra::link::read_code(Code::MAC));
  units[0]->set_faults(faults);
  changed.hostname = "other-name";
  units[0]->set_settings(changed);
  runAndWait("readButton");
  EXPECT_EQ(cell(key, FleetModel::StateColumn),
            QStringLiteral("failed: the unit at 127.0.157.1 did not say its MAC, so it cannot be told to be ") + key);
  EXPECT_EQ(setting(key, Code::HOSTNAME), QStringLiteral("renamed"));
  EXPECT_TRUE(model.unit(model.rowOf(key)).unit.online);
  EXPECT_EQ(model.rowCount(), 1);
}

// What one face refuses, the other refuses in the same words. Each case is
// typed into the window and given to veltra as a program; the window's text,
// without the name of its own field and its own advice on how to go on,
// stands in what veltra prints.
TEST_F(IdentityTest, BothFacesRefuseTheSameInputsInTheSameWords) {
  startUnits(158, 2);
  findOn(QStringLiteral("127.0.158.1-127.0.158.2"));
  window->table().selectAll();
  const QString badHosts = writeFile("bad-hosts.txt", "127.0.158.1\n127.0.158.01\n");
  const struct {
    const char* what;
    QStringList veltra;
    const char* setting;  // the apply form's setting ticked and typed; or else the find row's fields
    QString typed = {};
    QString ranges = {};
    QString hostList = {};
    QString windowsOwn = {};  // the window's words before the shared ones ("Ranges: "), and its advice after "; "
  } cases[] = {
      {"an address out of range", {"set", "127.0.158.1", "GATEWAY=300.1.1.1", "--dry-run"}, "GATEWAY", "300.1.1.1"},
      {"a host name too long",
       {"set", "127.0.158.1", "HOSTNAME=verylonghostname123", "--dry-run"},
       "HOSTNAME",
       "verylonghostname123"},
      {"a leading zero", {"set", "127.0.158.1", "STATIC_IP=10.0.0.01", "--dry-run"}, "STATIC_IP", "10.0.0.01"},
      {"half a MAC", {"set", "127.0.158.1", "MAC=02-aa", "--dry-run"}, "MAC", "02-aa"},
      {"a character no unit can hold",
       {"set", "127.0.158.1", "MAIL_NAME=caf\u20ac", "--dry-run"},
       "MAIL_NAME",
       "caf\u20ac"},
      {"one name for two units",
       {"set", "127.0.158.1", "127.0.158.2", "HOSTNAME=hall", "--dry-run"},
       "HOSTNAME",
       "hall"},
      {"no range", {"inventory", "--range", "127.0.158.300"}, nullptr, {}, "127.0.158.300", {}, "Ranges: "},
      {"a range too large", {"inventory", "--range", "10.0.0.0/8"}, nullptr, {}, "10.0.0.0/8", {}, "Ranges: "},
      {"a host with a leading zero",
       {"inventory", "--hosts", QDir::toNativeSeparators(badHosts)},
       nullptr,
       {},
       {},
       badHosts,
       "Host list: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QProcess tool;
    tool.start(program(VELTRA_PROGRAM), c.veltra);
    ASSERT_TRUE(tool.waitForFinished(60000));
    const QString said = QString::fromUtf8(tool.readAllStandardError());
    EXPECT_NE(tool.exitCode(), 0) << said.toStdString();

    if (c.setting) {
      control<QPushButton>("applyButton")->click();
      auto* form = window->findChild<ApplyDialog*>();
      ASSERT_NE(form, nullptr);
      // The form comes back as the last case left it: each case ticks its own setting only.
      const QString key = QString::fromLatin1(c.setting);
      for (QCheckBox* box : form->findChildren<QCheckBox*>())
        if (box->property("changes").isValid()) box->setChecked(box->property("changes").toString() == key);
      for (QLineEdit* field : form->findChildren<QLineEdit*>())
        if (field->property("setting").toString() == key) field->setText(c.typed);
      veltra_test::control<QPushButton>(*form, "previewButton")->click();
      EXPECT_TRUE(form->isVisible());  // refused before anything is read or sent
      form->reject();
      QTRY_VERIFY(window->findChild<ApplyDialog*>() == nullptr);
    } else {
      control<QLineEdit>("rangesEdit")->setText(c.ranges);
      control<QLineEdit>("hostListEdit")->setText(c.hostList);
      control<QPushButton>("findButton")->click();
    }
    EXPECT_FALSE(window->session().busy());
    const auto boxes = veltra::ui::testing::takeShownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    QString shared = boxes[0].text;
    ASSERT_TRUE(shared.startsWith(c.windowsOwn)) << shared.toStdString();
    shared = shared.mid(c.windowsOwn.size());
    if (!c.windowsOwn.isEmpty() && shared.contains(QStringLiteral("; ")))
      shared.truncate(shared.indexOf(QStringLiteral("; ")));
    EXPECT_TRUE(said.contains(shared)) << "window: " << boxes[0].text.toStdString()
                                       << "\nveltra: " << said.toStdString();
  }
  for (auto& unit : units) EXPECT_EQ(writesTo(*unit), 0u);
}

TEST_F(IdentityTest, SuccessiveAddressesRefuseTheGatewayInBothFaces) {
  startUnits(159, 2);
  findOn(QStringLiteral("127.0.159.1-127.0.159.2"));
  window->table().sortByColumn(FleetModel::AddressColumn, Qt::AscendingOrder);
  window->table().selectAll();
  // From .253 on, the second unit would get .254, the units' GATEWAY. veltra
  // is given the units as the window's rows name them: each with its MAC.
  QProcess tool;
  tool.start(program(VELTRA_PROGRAM),
             {"set", "127.0.159.1", macOf(0), "127.0.159.2", macOf(1), "STATIC_IP=127.0.159.253+", "--dry-run"});
  ASSERT_TRUE(tool.waitForFinished(60000));
  const QString said = QString::fromUtf8(tool.readAllStandardError());
  EXPECT_NE(tool.exitCode(), 0);

  control<QPushButton>("applyButton")->click();
  auto* form = window->findChild<ApplyDialog*>();
  ASSERT_NE(form, nullptr);
  veltra_test::control<QCheckBox>(*form, "staticIpChange")->setChecked(true);
  veltra_test::control<veltra::ui::Ipv4Edit>(*form, "staticIpField")->setText(QStringLiteral("127.0.159.253"));
  veltra_test::control<QCheckBox>(*form, "successiveCheck")->setChecked(true);
  veltra_test::control<QPushButton>(*form, "previewButton")->click();
  waitForRun();
  PreviewDialog* preview = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (preview = window->findChild<PreviewDialog*>()) != nullptr; }, 5000));
  EXPECT_FALSE(veltra_test::control<QPushButton>(*preview, "writeButton")->isEnabled());
  const QString summary = veltra_test::control<QLabel>(*preview, "summaryLabel")->text();
  const QString prefix = QStringLiteral("Nothing can be written: ");
  ASSERT_TRUE(summary.startsWith(prefix)) << summary.toStdString();
  EXPECT_TRUE(summary.contains(QStringLiteral("127.0.159.254"))) << summary.toStdString();
  EXPECT_TRUE(said.contains(summary.mid(prefix.size())))
      << "window: " << summary.toStdString() << "\nveltra: " << said.toStdString();
  for (auto& unit : units) EXPECT_EQ(writesTo(*unit), 0u);
}

}  // namespace
}  // namespace fleet_window_test

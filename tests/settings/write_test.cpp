// Writing settings back with "Set Target": what goes out, how it is paced,
// what a MAC text that does not convert does, and the audit log.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <string_view>
#include <vector>

#include "fleet/audit/audit_log.h"
#include "link/core/requests.h"
#include "link/core/unit_settings.h"
#include "tests/settings/dialog_fixture.h"
#include "tests/support/pacing.h"
#include "ui/field_colour.h"
#include "ui/message_box.h"

using namespace veltra;
using namespace std::chrono_literals;

namespace settings_test {
namespace {

Bytes datagram(std::uint8_t code, std::initializer_list<std::uint8_t> payload) {
  Bytes out{0x7B, code, 0x7D};
  out.insert(out.end(), payload);
  return out;
}

Bytes textDatagram(std::uint8_t code, const std::string& text) {
  Bytes out{0x7B, code, 0x7D};
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0x00);
  return out;
}

// Notes every text the step label is painted with, and whether the dialog
// was disabled at the time.
class StepLabelWatch : public QObject {
 public:
  explicit StepLabelWatch(QLabel* label) : label_(label) { label->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && (texts.isEmpty() || texts.last() != label_->text())) {
      texts.append(label_->text());
      enabledWhilePainted.append(label_->window()->isEnabled());
    }
    return false;
  }
  QStringList texts;
  QList<bool> enabledWhilePainted;

 private:
  QLabel* label_;
};

class WriteTest : public DialogTest {
 protected:
  // Opens the dialog from the unit list as the operator does, and runs the
  // action once the load has ended. The action must close the dialog.
  bool runModalFromList(const std::function<void()>& whenLoaded, int row = 0) {
    auto* grid = control<QTableWidget>(*mainWindow, "unitList");
    grid->selectRow(row);
    bool ran = false;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (!dialog->isVisible()) return;
      if (loadDone()) {
        poll.stop();
        ran = true;
        whenLoaded();
      } else if (clock.elapsed() > 15000) {
        poll.stop();
        dialog->reject();
      }
    });
    poll.start();
    mainWindow->onUnitListDoubleClicked();
    return ran;
  }
};

TEST_F(WriteTest, RoundTripFromTheUnitList) {
  sim::SimUnit& unit = units.start(net.at(1));
  mainWindow->client().set_local_address(QHostAddress(net.text(101)));
  mainWindow->client().set_receive_timeout(300);
  control<ui::Ipv4Edit>(*mainWindow, "ipAddressEdit")->setText(net.text(1));
  control<QPushButton>(*mainWindow, "selectByIpButton")->click();  // Select by IP
  ASSERT_EQ(mainWindow->listedUnits().size(), 1);

  StepLabelWatch steps(control<QLabel>(*dialog, "loadingStep"));
  UnitSettings edited = editedSettings();
  edited.dynamic_ip = {10, 9, 9, 9};  // display only: must not reach the unit
  UnitSettings loaded;
  ASSERT_TRUE(runModalFromList([&] {
    loaded = shownSettings(*dialog);
    enterSettings(*dialog, edited);
    clickSetTarget();
  }));
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(loaded, sim::default_settings());
  EXPECT_EQ(loaded.mac, (link::Mac{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));

  // The step label showed every step, in order, while the dialog was disabled.
  QStringList expectedSteps{QString()};
  for (const link::Setting& step : link::settings_in_load_order())
    expectedSteps << QString::fromStdString(std::string(step.load_step));
  const qsizetype start = steps.texts.indexOf(QString());
  ASSERT_GE(start, 0);
  EXPECT_EQ(steps.texts.mid(start), expectedSteps);
  EXPECT_FALSE(steps.enabledWhilePainted.mid(start).contains(true));

  UnitSettings written = edited;
  written.dynamic_ip = sim::default_settings().dynamic_ip;
  EXPECT_EQ(unit.settings(), written);

  UnitSettings reloaded;
  ASSERT_TRUE(runModalFromList([&] {
    reloaded = shownSettings(*dialog);
    control<QPushButton>(*dialog, "cancelButton")->click();
  }));
  EXPECT_EQ(reloaded, written);
  EXPECT_TRUE(ui::testing::takeShownBoxes().empty());
}

// A selection that fails leaves the rows listed before it. Whichever row is
// opened, the load, "Set Target" and uploads all go to that row's unit, never
// to the address the failed selection was about.
TEST_F(WriteTest, TheOpenedRowsUnitIsTheOneReadAndWritten) {
  UnitSettings rowValues = sim::default_settings();
  rowValues.hostname = "ROW-UNIT";
  rowValues.mail_smtp = "row.example";
  sim::SimUnit& selected = units.start(net.at(1));
  sim::SimUnit& row = units.start(net.at(2), rowValues);
  mainWindow->client().set_local_address(QHostAddress(net.text(101)));
  control<ui::Ipv4Edit>(*mainWindow, "ipAddressEdit")->setText(net.text(1));
  control<QPushButton>(*mainWindow, "selectByIpButton")->click();
  ASSERT_EQ(mainWindow->listedUnits().size(), 1);
  // A broadcast's answer lists the second unit; then a selection by a name
  // that does not resolve fails and leaves the list as it was.
  mainWindow->selectMode = MainWindow::SelectMode::Broadcast;
  mainWindow->decodeReply(QByteArray("\x7B\xC8\x7Drow unit", 11), QStringLiteral("33334"), net.text(2));
  control<QLineEdit>(*mainWindow, "hostNameEdit")->setText(QStringLiteral("no-such-unit.invalid"));
  control<QPushButton>(*mainWindow, "selectByUrlButton")->click();
  ASSERT_EQ(mainWindow->listedUnits().value(1).first, net.text(2));
  ui::testing::takeShownBoxes();
  selected.clear_received();
  mainWindow->client().set_receive_timeout(300);

  UnitSettings loaded;
  UnitSettings edited = editedSettings();
  edited.dynamic_ip = rowValues.dynamic_ip;
  ASSERT_TRUE(runModalFromList(
      [&] {
        loaded = shownSettings(*dialog);
        enterSettings(*dialog, edited);
        clickSetTarget();
      },
      1));
  EXPECT_EQ(loaded, rowValues);
  EXPECT_EQ(row.settings(), edited);
  EXPECT_TRUE(selected.received().empty()) << "the unit of the failed selection was asked";
  EXPECT_EQ(selected.settings(), sim::default_settings());
}

TEST_F(WriteTest, CommandsGoOutAsBuiltPacedAndEachFromASocketOfItsOwn) {
  sim::SimUnit& unit = units.start(net.at(2));
  useClient(net.at(102), 300);
  showAndLoad(net.text(2));

  UnitSettings s;
  s.dhcp = true;
  s.ntp = false;
  s.ntp_static = true;
  s.hostname = "ABCDEFGHIJKL";  // the most that may be typed
  s.gateway = {10, 0, 0, 1};
  s.netmask = {255, 255, 0, 0};
  s.static_ip = {192, 168, 0, 10};
  s.ntp_server = {0, 0, 0, 0};
  s.dynamic_ip = {1, 2, 3, 4};
  s.mail_pass = "pw";
  enterSettings(*dialog, s);
  control<QLineEdit>(*dialog, "macEdit")->setText(QStringLiteral("0a-1b-2c-3d-4e-5f"));  // either case converts

  control<QPushButton>(*mainWindow, "clearLogButton")->click();  // clear the client log
  unit.clear_received();
  clickSetTarget();

  const std::vector<Bytes> expected{
      datagram(1, {1}),
      datagram(2, {0}),
      datagram(16, {1}),
      textDatagram(3, "ABCDEFGHIJKL"),
      datagram(13, {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}),
      datagram(10, {10, 0, 0, 1}),
      datagram(11, {255, 255, 0, 0}),
      datagram(12, {192, 168, 0, 10}),
      datagram(14, {0, 0, 0, 0}),
      textDatagram(20, ""),
      textDatagram(21, "pw"),
      textDatagram(22, ""),
      textDatagram(23, ""),
  };
  const auto received = unit.received();
  ASSERT_EQ(received.size(), expected.size());
  std::vector<std::chrono::steady_clock::time_point> times;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(received[i].bytes, expected[i]) << "command " << i + 1;
    times.push_back(received[i].at);
  }
  veltra::tests::expect_paced(times, 100ms);
  EXPECT_EQ(received[3].bytes.size(), 16u);
  EXPECT_EQ(received[9].bytes.size(), 4u);

  // The client log holds the socket's own story: the load's socket closed,
  // then for every command one socket bound and closed again, and each
  // command's source port is the port of its socket.
  QStringList events = mainWindow->logLines();
  std::reverse(events.begin(), events.end());
  static const QRegularExpression bound(QStringLiteral("Socket bound to local port (\\d+)"));
  ASSERT_EQ(events.size(), 1 + 2 * 13);
  EXPECT_TRUE(events[0].contains(QStringLiteral("Socket closed")));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto match = bound.match(events[1 + 2 * static_cast<qsizetype>(i)]);
    ASSERT_TRUE(match.hasMatch()) << "command " << i + 1;
    EXPECT_EQ(match.captured(1).toUInt(), received[i].sender_port) << "command " << i + 1;
    EXPECT_TRUE(events[2 + 2 * static_cast<qsizetype>(i)].contains(QStringLiteral("Socket closed")));
  }

  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(mainWindow->client().is_active());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(ui::testing::takeShownBoxes().empty());
}

TEST_F(WriteTest, MacTextThatDoesNotConvertStopsAfterTheHostName) {
  const struct {
    const char* typed;
    const char* message;
  } cases[] = {
      {"G1-22-33-44-55-66", "'$G1' is not a valid integer value"},
      {"11-22-33-44-55-6", "'$6 ' is not a valid integer value"},  // last position unfilled
  };
  sim::SimUnit& unit = units.start(net.at(8));
  useClient(net.at(108), 300);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    showAndLoad(net.text(8));
    control<QLineEdit>(*dialog, "macEdit")->setText(QString::fromLatin1(c.typed));
    const UnitSettings before = shownSettings(*dialog);
    const QString macBefore = macText(*dialog);

    unit.clear_received();
    clickSetTarget();
    std::vector<link::Bytes> commands;
    for (const auto& info : link::settings_in_write_order()) commands.push_back(link::write_command(before, info.code));
    const auto received = unit.received();
    ASSERT_EQ(received.size(), 4u);
    for (std::size_t i = 0; i < received.size(); ++i) EXPECT_EQ(received[i].bytes, commands[i]);
    const auto boxes = ui::testing::takeShownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, ui::BoxKind::Error);
    EXPECT_EQ(boxes[0].text, QString::fromLatin1(c.message));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(shownSettings(*dialog), before);
    EXPECT_EQ(macText(*dialog), macBefore);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Corrected, the next press sends all thirteen anew and closes the dialog.
    control<QLineEdit>(*dialog, "macEdit")->setText(QStringLiteral("11-22-33-44-55-66"));
    unit.clear_received();
    clickSetTarget();
    EXPECT_EQ(unit.received().size(), 13u);
    EXPECT_FALSE(dialog->isVisible());
  }
}

// Read with its blanks as 0, a half-typed address would move the unit to
// another address or network and drop it off with no word.
TEST_F(WriteTest, AHalfTypedAddressStopsSetTargetBeforeAnythingIsSent) {
  const struct {
    std::vector<std::pair<const char*, const char*>> typed;  // field, text
    const char* named;
  } cases[] = {
      {{{"staticIpEdit", "192.168.1."}}, "stat IP"},
      {{{"netmaskEdit", "255.255..0"}}, "Mask"},
      {{{"gatewayEdit", "10.0.0"}}, "GW"},
      {{{"ntpServerEdit", ""}}, "NTP"},
      {{{"gatewayEdit", ".0.0.1"}, {"staticIpEdit", "192.168.1."}}, "stat IP, GW"},
  };
  const char* const addressFields[] = {"staticIpEdit", "netmaskEdit", "gatewayEdit", "ntpServerEdit"};
  sim::SimUnit& unit = units.start(net.at(1));
  useClient(net.at(101), 300);
  showAndLoad(net.text(1));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    for (const auto& [field, text] : c.typed) {
      control<ui::Ipv4Edit>(*dialog, field)->setText(QString::fromLatin1(text));
      ASSERT_EQ(control<ui::Ipv4Edit>(*dialog, field)->text(), QString::fromLatin1(text));
    }
    unit.clear_received();
    clickSetTarget();

    EXPECT_TRUE(unit.received().empty()) << "a command went out";
    for (const char* field : addressFields) {
      const bool typed = std::any_of(c.typed.begin(), c.typed.end(),
                                     [&](const auto& t) { return std::string_view(t.first) == field; });
      EXPECT_EQ(ui::fieldColour(control<QWidget>(*dialog, field)), QColor(typed ? Qt::red : Qt::white)) << field;
    }
    const auto boxes = ui::testing::takeShownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, ui::BoxKind::Information);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Abort! Incomplete IP address in %1: enter four numbers from 0 to 255.")
                                 .arg(QString::fromLatin1(c.named)));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    for (const auto& typed : c.typed) control<ui::Ipv4Edit>(*dialog, typed.first)->setText(QStringLiteral("10.0.0.1"));
  }

  // Completed, the next press turns the fields white and sends all thirteen.
  clickSetTarget();
  EXPECT_EQ(unit.received().size(), 13u);
  for (const char* field : addressFields)
    EXPECT_EQ(ui::fieldColour(control<QWidget>(*dialog, field)), QColor(Qt::white)) << field;
  EXPECT_FALSE(dialog->isVisible());

  // A load puts the unit's own addresses back: their red mark goes with it.
  showAndLoad(net.text(1));
  control<ui::Ipv4Edit>(*dialog, "staticIpEdit")->setText(QStringLiteral("10.0."));
  clickSetTarget();
  ASSERT_EQ(ui::fieldColour(control<QWidget>(*dialog, "staticIpEdit")), QColor(Qt::red));
  ui::testing::takeShownBoxes();
  control<QPushButton>(*dialog, "reloadButton")->click();
  ASSERT_TRUE(waitForLoad());
  EXPECT_EQ(control<ui::Ipv4Edit>(*dialog, "staticIpEdit")->octets(), (link::Ipv4{10, 0, 0, 1}));
  EXPECT_EQ(ui::fieldColour(control<QWidget>(*dialog, "staticIpEdit")), QColor(Qt::white));
}

QList<QJsonObject> auditLines() {
  QFile f(fleet::AuditLog::default_path());
  QList<QJsonObject> out;
  if (!f.open(QIODevice::ReadOnly)) return out;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (!line.isEmpty()) out << QJsonDocument::fromJson(line).object();
  return out;
}

// "Set Target" records each command in the same audit log as veltra, before
// it goes out: the value the load read, the one written, the unit's MAC.
TEST_F(WriteTest, SetTargetRecordsEveryWriteCommandInTheAuditLog) {
  sim::SimUnit& unit = units.start(net.at(1));
  useClient(net.at(101), 300);
  showAndLoad(net.text(1));
  const qsizetype before = auditLines().size();
  UnitSettings edited = shownSettings(*dialog);
  edited.hostname = "hall-147";
  edited.mail_pass = "n3w";
  enterSettings(*dialog, edited);
  clickSetTarget();
  ASSERT_GE(unit.received().size(), 13u);

  const QList<QJsonObject> lines = auditLines().mid(before);
  ASSERT_EQ(lines.size(), 13);
  const auto order = link::settings_in_write_order();
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QJsonObject& line = lines[i];
    EXPECT_EQ(line.value("program"), "veltra-setup");
    EXPECT_EQ(line.value("host"), net.text(1));
    EXPECT_EQ(line.value("mac"), "00-1A-2B-3C-4D-5E");
    EXPECT_EQ(line.value("setting").toString().toStdString(), std::string(order[static_cast<std::size_t>(i)].key));
    EXPECT_TRUE(line.value("confirmed").isNull());  // the window reads nothing back
  }
  EXPECT_EQ(lines[3].value("old"), "VELTRA-SIM");
  EXPECT_EQ(lines[3].value("new"), "hall-147");
  EXPECT_EQ(lines[10].value("new"), "changed");
  for (const QJsonObject& line : lines) EXPECT_FALSE(QJsonDocument(line).toJson().contains("n3w"));
}

TEST_F(WriteTest, WithoutAnAuditLogSetTargetSendsNothingAndSaysWhy) {
  sim::SimUnit& unit = units.start(net.at(2));
  useClient(net.at(102), 300);
  showAndLoad(net.text(2));
  QTemporaryDir scratch;
  QFile blocker(scratch.filePath(QStringLiteral("file")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const QByteArray data = qgetenv("VELTRA_DATA_DIR");
  qputenv("VELTRA_DATA_DIR", QFile::encodeName(scratch.filePath(QStringLiteral("file/data"))));
  unit.clear_received();
  clickSetTarget();
  qputenv("VELTRA_DATA_DIR", data);
  EXPECT_TRUE(unit.received().empty());
  const auto boxes = ui::testing::takeShownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Abort! cannot write the audit log ")))
      << boxes[0].text.toStdString();
  EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral("; nothing was sent."))) << boxes[0].text.toStdString();
  EXPECT_TRUE(dialog->isVisible());  // the edits stay for another try
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace settings_test

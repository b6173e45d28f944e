// What the reply decoder does with the list and the log, and the list's
// mouse handling. Replies are handed to the decoder directly.
#include <QElapsedTimer>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "settings/unit_settings_dialog.h"
#include "tests/app/window_fixture.h"

using namespace veltra;
using settings::UnitSettingsDialog;
using Units = QList<QPair<QString, QString>>;

namespace {
// Each int is narrowed to one char, so values from 0x80 to 0xFF keep their byte value; this lets a
// test spell a reply that is not a query reply.
QByteArray reply(std::initializer_list<int> bytes) {
  QByteArray out;
  for (int b : bytes) out.append(static_cast<char>(b));
  return out;
}
// A query reply as these tests hand it to the decoder: the three header bytes, then the payload
// unchanged.
QByteArray queryReply(const QByteArray& payload) { return QByteArray("\x7B\xC8\x7D", 3) + payload; }
}  // namespace

// In Broadcast mode a second reply from the same address and port adds no row but still adds a log
// line; the list stays unselected.
TEST_F(MainWindowTest, HiddenDialogRepliesAreListedOnceAndLoggedEveryTime) {
  form().selectMode = MainWindow::SelectMode::Broadcast;
  form().decodeReply(queryReply("first"), "40001", net.text(1));
  form().decodeReply(queryReply("again"), "40001", net.text(1));
  form().decodeReply(queryReply("second"), "40002", net.text(2));
  EXPECT_EQ(form().listedUnits(), (Units{{net.text(1), "40001"}, {net.text(2), "40002"}}));
  // Three rows: the two listed units plus the empty row that follows them.
  EXPECT_EQ(child<QTableWidget>("unitList")->rowCount(), 3) << "always one empty row after the units";
  EXPECT_TRUE(child<QTableWidget>("unitList")->selectedRanges().isEmpty());

  // A setting reply is logged with an empty message and lists nothing.
  form().decodeReply(reply({0x7B, 0x01, 0x7D, 0x01}), "40003", net.text(3));
  // Four lines: three query replies and the setting reply. The newest comes first, so log[0] is
  // the setting reply and log[3] is "first".
  const QStringList log = form().logLines();
  ASSERT_EQ(log.size(), 4);
  // The line ends in a tab, so its payload column is empty and one more empty column follows it.
  EXPECT_TRUE(log[0].endsWith(QStringLiteral("\t") + net.text(3) + QStringLiteral("\t40003\t\t")))
      << log[0].toStdString();
  EXPECT_TRUE(log[3].endsWith(QStringLiteral("\tfirst\t"))) << "newest line first";
  EXPECT_EQ(form().listedUnits().size(), 2);

  // In mode 1 the list and the log name the selected address.
  form().selectMode = MainWindow::SelectMode::OneUnit;
  // In OneUnit mode the list and the log show selectedAddress (net.text(9)) and not the sender
  // net.text(4), while the sender's port 33333 is kept.
  form().selectedAddress = net.text(9);
  form().decodeReply(queryReply("named"), "33333", net.text(4));
  EXPECT_EQ(form().listedUnits().last(), (QPair<QString, QString>{net.text(9), "33333"}));
  EXPECT_TRUE(form().logLines()[0].contains(QStringLiteral("\t") + net.text(9) + QStringLiteral("\t33333\tnamed\t")));
}

// The log shows a unit's bytes as veltra does: each byte as its character,
// the C1 controls 0x80 to 0x9F escaped as well as those below 0x20 and DEL.
TEST_F(MainWindowTest, AQueryPayloadShowsByTheOneTextRule) {
  form().selectMode = MainWindow::SelectMode::Broadcast;
  // The literal is split after \x85 because a hex escape would otherwise swallow the following
  // 'b'; the explicit length 7 counts every byte.
  const QByteArray payload(
      "a\x85"
      "b\x9F\xA1\xE9\x1B",
      7);
  form().decodeReply(queryReply(payload), "40001", net.text(6));
  // Columns split on tabs are time, address, port, payload and an empty last column, so index 3 is
  // the payload.
  const QString shown = form().logLines().value(0).split('\t').value(3);
  // 0xA1 and 0xE9 appear as their own characters, while 0x85, 0x9F and 0x1B are written as \x with
  // two upper-case hex digits.
  EXPECT_EQ(shown, QStringLiteral("a\\x85b\\x9F") + QChar(0xA1) + QChar(0xE9) + QStringLiteral("\\x1B"))
      << shown.toStdString();
}

TEST_F(MainWindowTest, ControlBytesInAQueryPayloadCannotBreakTheLog) {
  form().selectMode = MainWindow::SelectMode::Broadcast;
  // The length 10 keeps the embedded \0 and the bytes after it; the split after \x7F keeps 'e' out
  // of that escape.
  form().decodeReply(queryReply(QByteArray("a\tb\nc\0d\r\x7F"
                                           "e",
                                           10)),
                     "40001", net.text(5));
  const QStringList log = form().logLines();
  ASSERT_EQ(log.size(), 1);
  const QStringList columns = log[0].split('\t');
  // Five columns show that the escaped tab cannot add a column; the single line checked at 530
  // shows that the newline and CR add no line.
  ASSERT_EQ(columns.size(), 5);
  EXPECT_EQ(columns[3], QStringLiteral("a\\x09b\\x0Ac\\x00d\\x0D\\x7Fe"));

  // A payload longer than the reply buffer is read to its real end.
  form().decodeReply(queryReply(QByteArray(500, 'z')), "40001", net.text(5));
  // The 500 'z' bytes need no escaping, so the payload column has exactly 500 characters.
  EXPECT_EQ(form().logLines()[0].split('\t')[3].size(), 500);
}

TEST_F(MainWindowTest, StatusNotificationsAndClearLog) {
  // A status line leaves the address and port columns empty and puts the text in the payload
  // column.
  form().onClientStatus(QStringLiteral("Socket closed"));
  const QString line = form().logLines().value(0);
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\t\\t\\tSocket closed\\t$")).match(line).hasMatch())
      << line.toStdString();
  press("clearLogButton");
  EXPECT_TRUE(form().logLines().isEmpty());
}

// While the dialog is visible, replies go to it: the query reply is dropped, and the setting
// reply's bytes 0x02, 0x01 give the acknowledged block 513 (0x0201).
TEST_F(MainWindowTest, VisibleDialogTakesRepliesAndNothingIsLogged) {
  UnitSettingsDialog& dialog = *windows.settingsDialog;
  dialog.show();
  form().selectMode = MainWindow::SelectMode::Broadcast;
  form().decodeReply(queryReply("ignored"), "40001", net.text(6));
  form().decodeReply(reply({0x7B, 0xFF, 0x7D, 0x02, 0x01}), "33333", net.text(6));
  EXPECT_TRUE(form().listedUnits().isEmpty());
  EXPECT_TRUE(form().logLines().isEmpty());
  EXPECT_EQ(dialog.ackedBlock(), 513);
  dialog.hide();
}

// With an empty payload nothing reaches the unit, yet the call still waits out the 150 ms receive
// timeout; 140 leaves 10 ms for timer coarseness.
TEST_F(MainWindowTest, SendWithoutDiscoverySendsNothingButStillWaits) {
  auto& unit = startUnit(net.at(9));
  form().client().set_receive_timeout(150);
  QElapsedTimer clock;
  clock.start();
  form().sendRequest({}, 103, 33334, net.text(9));
  EXPECT_GE(clock.elapsed(), 140);
  EXPECT_TRUE(unit.received().empty());
}

TEST_F(MainWindowTest, TheEmptyLastRowOpensNothing) {
  auto* grid = child<QTableWidget>("unitList");
  windows.settingsDialog->targetAddress = net.text(7);
  // Row 0 is the empty row because the list has no units, so the targetAddress set just above must
  // stay unchanged.
  grid->selectRow(0);  // the empty last row of an empty list
  form().onUnitListDoubleClicked();
  EXPECT_FALSE(windows.settingsDialog->isVisible());
  form().onUnitListMouseUp(grid->visualRect(grid->model()->index(0, 0)).center());
  EXPECT_EQ(windows.settingsDialog->targetAddress, net.text(7));
}

TEST_F(MainWindowTest, DoubleClickOnAListedUnitOpensTheDialogForIt) {
  form().selectMode = MainWindow::SelectMode::Broadcast;
  form().decodeReply(queryReply("unit"), "40001", net.text(8));
  auto* grid = child<QTableWidget>("unitList");
  ASSERT_TRUE(grid->selectedRanges().isEmpty());
  bool shownForUnit = false;
  // The zero-delay timer runs from the next event loop pass, which comes while the double click
  // has the dialog open. It records what the dialog shows, then rejects it so the double click
  // returns.
  QTimer::singleShot(0, windows.settingsDialog.get(), [&] {
    shownForUnit = windows.settingsDialog->isVisible() && windows.settingsDialog->targetAddress == net.text(8);
    windows.settingsDialog->reject();
  });
  const QPoint cell = grid->visualRect(grid->model()->index(0, 0)).center();
  // A single click comes first, as in a real double click; the selection was empty beforehand
  // (586).
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
  EXPECT_TRUE(shownForUnit);
  EXPECT_FALSE(windows.settingsDialog->isVisible());
}

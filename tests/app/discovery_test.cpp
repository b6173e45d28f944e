// Discovery by IP and by host name against simulated units on loopback.
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QUdpSocket>
#include <atomic>
#include <thread>

#include "tests/app/window_fixture.h"
#include "ui/field_colour.h"

using namespace veltra;
using Units = QList<QPair<QString, QString>>;

namespace {

// The message box text expected when no answer comes within t milliseconds.
QString noResponse(int t) {
  return QStringLiteral("No response received from the server after %1 millseconds.").arg(t);
}

// The texts of the message boxes that takeShownBoxes returns, in the order it returns them.
std::vector<QString> boxTexts() {
  std::vector<QString> out;
  for (const auto& b : ui::testing::takeShownBoxes()) out.push_back(b.text);
  return out;
}

// Answers a unit query from a second address first (a host answering in the
// unit's place), then, if asked, from the unit's own address.
class SpoofingResponder {
 public:
  // The thread starts in the initializer list. stop_ and ready are declared before thread_, so
  // they are constructed before run can read them.
  SpoofingResponder(const QString& unit, const QString& impostor, bool unitAnswers)
      : thread_([=, this] { run(unit, impostor, unitAnswers); }) {}
  // run checks stop_ at least every 50 ms, so the join waits about one tick. Without a stop it
  // ends by itself after 100 ticks.
  ~SpoofingResponder() {
    stop_ = true;
    thread_.join();
  }
  std::atomic<bool> ready{false};

 private:
  void run(const QString& unit, const QString& impostor, bool unitAnswers) {
    QUdpSocket own, other;
    // If either bind fails, ready stays false, and the test's QTRY_VERIFY fails instead of
    // querying a socket nobody holds.
    if (!own.bind(QHostAddress(unit), 33334) || !other.bind(QHostAddress(impostor), 0)) return;
    ready = true;
    for (int tick = 0; tick < 100 && !stop_; ++tick) {
      if (!own.waitForReadyRead(50)) continue;
      const QNetworkDatagram query = own.receiveDatagram();
      // The impostor answers from its own address to the querier's address and port; 11 is the
      // three header bytes plus the eight of "impostor".
      other.writeDatagram(QByteArray("\x7B\xC8\x7Dimpostor", 11), query.senderAddress(),
                          static_cast<quint16>(query.senderPort()));
      if (!unitAnswers) continue;
      // The 30 ms delay stays well inside the test's 300 ms timeout, so the genuine answer still
      // counts.
      QThread::msleep(30);  // the genuine answer comes late, after the impostor's: the point of the test
      own.writeDatagram(QByteArray("\x7B\xC8\x7Dgenuine", 10), query.senderAddress(),
                        static_cast<quint16>(query.senderPort()));
    }
  }
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

TEST_F(MainWindowTest, SelectByIpListsTheUnitWithItsRealSourcePortAndLogsItsAnswer) {
  auto& unit = startUnit(net.at(1), {}, "unit one");
  setText("ipAddressEdit", net.text(1));
  press("selectByIpButton");

  // The unit is listed with the port it answered from, 33334.
  EXPECT_EQ(form().listedUnits(), (Units{{net.text(1), "33334"}}));
  EXPECT_TRUE(boxTexts().empty());
  EXPECT_EQ(form().selectMode, MainWindow::SelectMode::OneUnit);
  const QRegularExpression line(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\t") + QRegularExpression::escape(net.text(1)) +
                                QStringLiteral("\\t33334\\tunit one\\t$"));
  EXPECT_TRUE(line.match(form().logLines().value(0)).hasMatch()) << form().logLines().value(0).toStdString();

  const auto received = unit.received();
  ASSERT_EQ(received.size(), 1u);
  // The query is the three header bytes alone, sent exactly once.
  EXPECT_EQ(received[0].bytes, (link::Bytes{0x7B, 0xC8, 0x7D}));
}

TEST_F(MainWindowTest, SelectByUrlListsTheResolvedAddressWithPort33333) {
  // localhost can only mean 127.0.0.1, so this one test needs that address
  // (held, so that another run of this test waits for it).
  const tests::Block local = tests::hold_block("127.0.0");
  sim::SimConfig config;
  config.address = local.at(1);
  config.query_payload = "local unit";
  sim::SimUnit unit(config);
  if (const auto started = unit.start(); !started)
    GTEST_SKIP() << "127.0.0.1:33334 is taken (a simulated unit of ./dev run?): " << started.error();

  setText("hostNameEdit", QStringLiteral("localhost"));
  press("selectByUrlButton");
  // A host-name selection lists port 33333 even though the unit itself is bound at 33334 (see the
  // skip message).
  EXPECT_EQ(form().listedUnits(), (Units{{"127.0.0.1", "33333"}}));
  EXPECT_EQ(form().selectedAddress, QStringLiteral("127.0.0.1"));
  EXPECT_TRUE(form().logLines().value(0).endsWith(QStringLiteral("\t127.0.0.1\t33333\tlocal unit\t")));

  // Enter in the host field does the same as the button.
  child<QPushButton>("clearLogButton")->click();
  QTest::keyClick(child<QLineEdit>("hostNameEdit"), Qt::Key_Return);
  EXPECT_EQ(form().listedUnits(), (Units{{"127.0.0.1", "33333"}}));
  // Two queries reached the unit: one from the button and one from Enter.
  EXPECT_EQ(unit.received().size(), 2u);
  EXPECT_TRUE(boxTexts().empty());
}

TEST_F(MainWindowTest, SilenceGivesTheNoResponseMessageWithTheFieldsWait) {
  sim::Faults silent;
  silent.silent = true;
  startUnit(net.at(3), silent);
  child<QSpinBox>("timeoutSpin")->setValue(200);
  setText("ipAddressEdit", net.text(3));
  press("selectByIpButton");
  EXPECT_EQ(boxTexts(), std::vector<QString>{noResponse(200)});
  EXPECT_TRUE(form().listedUnits().isEmpty());
  // A silent unit is not an address fault, so the field stays white and only the box reports it.
  EXPECT_EQ(ui::fieldColour(child<QWidget>("ipAddressEdit")), QColor(Qt::white));
}

// In the first block the impostor answers first and the unit answers 30 ms later; only the genuine
// answer is listed and logged. In the second block only the impostor answers, which ends exactly
// as silence does.
TEST_F(MainWindowTest, AnAnswerFromAnotherAddressIsDropped) {
  child<QSpinBox>("timeoutSpin")->setValue(300);
  {
    SpoofingResponder responder(net.text(4), net.text(5), true);
    QTRY_VERIFY(responder.ready);
    setText("ipAddressEdit", net.text(4));
    press("selectByIpButton");
  }
  EXPECT_EQ(form().listedUnits(), (Units{{net.text(4), "33334"}}));
  EXPECT_TRUE(form().logLines().value(0).endsWith(QStringLiteral("\tgenuine\t")));
  EXPECT_FALSE(form().logLines().join('\n').contains(QStringLiteral("impostor")));
  EXPECT_TRUE(boxTexts().empty());

  {
    SpoofingResponder responder(net.text(6), net.text(7), false);
    QTRY_VERIFY(responder.ready);
    setText("ipAddressEdit", net.text(6));
    press("selectByIpButton");
  }
  EXPECT_EQ(boxTexts(), std::vector<QString>{noResponse(300)});
  EXPECT_TRUE(form().listedUnits().isEmpty());
  EXPECT_FALSE(form().logLines().join('\n').contains(QStringLiteral("impostor")));
}

TEST_F(MainWindowTest, AnUnusableAddressTurnsTheFieldRedWithoutAMessage) {
  // The limited broadcast address with broadcasting off: refused before anything is sent.
  setText("ipAddressEdit", QStringLiteral("255.255.255.255"));
  press("selectByIpButton");
  EXPECT_EQ(ui::fieldColour(child<QWidget>("ipAddressEdit")), QColor(Qt::red));
  EXPECT_TRUE(boxTexts().empty());
  // Refusing the address does not switch broadcasting on.
  EXPECT_FALSE(form().client().broadcast_enabled());

  sim::Faults silent;
  silent.silent = true;
  startUnit(net.at(8), silent);
  child<QSpinBox>("timeoutSpin")->setValue(100);
  setText("ipAddressEdit", net.text(8));
  press("selectByIpButton");
  // A valid address turns the field back from red to white, even though the unit never answers.
  EXPECT_EQ(ui::fieldColour(child<QWidget>("ipAddressEdit")), QColor(Qt::white));
}

TEST_F(MainWindowTest, AHalfTypedAddressIsNeverQueried) {
  // Read with its blanks as 0, each text below would query one of these two:
  // a blank second octet reads as 0, so this test holds a /24 whose second octet is 0.
  const tests::Block held = tests::hold_block("127.0.83");
  auto& zero = startUnit(held.at(0));
  auto& one = startUnit(held.at(1));
  auto& listed = startUnit(held.at(2), {}, "listed");
  setText("ipAddressEdit", held.text(2));
  press("selectByIpButton");
  ASSERT_EQ(form().listedUnits(), (Units{{held.text(2), "33334"}}));

  // "127.0.83." read with its blank as 0 would query held.at(0), and "127..83.1" would query
  // held.at(1).
  for (const char* typed : {"127.0.83.", "127..83.1", "127.0.83", ".0.83.1", ""}) {
    SCOPED_TRACE(typed);
    setText("ipAddressEdit", QString::fromLatin1(typed));
    press("selectByIpButton");
    EXPECT_EQ(ui::fieldColour(child<QWidget>("ipAddressEdit")), QColor(Qt::red));
    EXPECT_TRUE(boxTexts().empty());
    EXPECT_EQ(form().listedUnits(), (Units{{held.text(2), "33334"}}));
  }
  EXPECT_TRUE(zero.received().empty());
  EXPECT_TRUE(one.received().empty());
  EXPECT_EQ(listed.received().size(), 1u);
}

TEST_F(MainWindowTest, AnEmptyHostFieldTurnsRedAndSendsNothing) {
  press("selectByUrlButton");
  EXPECT_EQ(ui::fieldColour(child<QWidget>("hostNameEdit")), QColor(Qt::red));
  EXPECT_EQ(form().selectMode, MainWindow::SelectMode::Never);
  EXPECT_TRUE(boxTexts().empty());
  // The mode stays Never, and the client never opened a socket.
  EXPECT_FALSE(form().client().is_active()) << "no socket was even opened";
}

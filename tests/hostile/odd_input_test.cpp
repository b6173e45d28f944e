// Replies of every code at the lengths where off-by-one faults live, odd bytes
// in presence-query answers, and oversized or empty datagrams on a real
// socket: each has a clear outcome and none crashes.

#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <atomic>
#include <thread>

#include "link/core/codes.h"
#include "link/core/log_text.h"
#include "link/net/request_channel.h"
#include "tests/hostile/reply_lines.h"
#include "tests/hostile/scripted_unit.h"
#include "tests/settings/dialog_fixture.h"
#include "tests/support/test_platform.h"
#include "ui/message_box.h"

using namespace veltra;

namespace settings_test {
namespace {

// The lengths around the header, the decoder's 201-byte buffer and the
// client's 8192-byte receive buffer.
const std::vector<int> kLengths{0, 1, 2, 3, 4, 201, 202, 8192, 8193, 9000};

// "{", code, "}" and then bytes that hold control characters and letters,
// with or without 0x00 among them, cut or padded to the length.
QByteArray reply(int code, int length, bool withNul = true) {
  QByteArray out;
  out.append('{').append(static_cast<char>(code)).append('}');
  for (int i = 0; out.size() < length; ++i) {
    static const char kFill[] = {'a', 'b', '\t', 'c', '\n', '\0', 'd', '\r', 'e', '\x7F', 'f', '\x85'};
    const char c = kFill[i % static_cast<int>(sizeof kFill)];
    out.append(c == '\0' && !withNul ? 'z' : c);
  }
  return out.left(length);
}

// Text replies that fill their field with no 0x00 in it, too.
std::vector<std::pair<int, bool>> lengthsWithAndWithoutNul() {
  std::vector<std::pair<int, bool>> out;
  for (int length : kLengths) out.insert(out.end(), {{length, true}, {length, false}});
  return out;
}

std::string latin1(const QString& s) {
  const QByteArray b = s.toLatin1();
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

class OddInputTest : public DialogTest {};

TEST_F(OddInputTest, DialogHiddenEveryReplyIsOneLogLineWithItsColumnsIntact) {
  auto* grid = control<QTableWidget>(*mainWindow, "unitList");
  mainWindow->selectMode = MainWindow::SelectMode::Broadcast;
  for (int code = 0; code < 256; ++code) {
    for (int length : kLengths) {
      mainWindow->onClearLogClicked();  // an empty log for each reply
      const QByteArray bytes = reply(code, length);
      mainWindow->decodeReply(bytes, QStringLiteral("33333"), net.text(1));
      const QStringList lines = mainWindow->logLines();
      ASSERT_EQ(lines.size(), 1) << "code " << code << " length " << length;
      const QStringList columns = lines[0].split(QLatin1Char('\t'));
      ASSERT_EQ(columns.size(), 5) << "code " << code << " length " << length;
      EXPECT_EQ(columns[1], net.text(1));
      EXPECT_EQ(columns[2], QStringLiteral("33333"));
      // Only a presence-query answer has a message: every byte after the
      // header, 0x00 included, control bytes shown escaped.
      const bool query = length >= 2 && code == 200;
      const std::string payload =
          length > 3 ? std::string(bytes.constData() + 3, static_cast<std::size_t>(length - 3)) : "";
      EXPECT_EQ(latin1(columns[3]), query ? link::escape_control_bytes(payload) : std::string())
          << "code " << code << " length " << length;
    }
  }
  // The one sender is listed once, by the first presence-query answer.
  ASSERT_EQ(grid->rowCount(), 2);
  EXPECT_EQ(grid->item(0, 0)->text(), net.text(1));
}

TEST_F(OddInputTest, DialogVisibleEveryReplyFillsOnlyItsOwnControlWithinBounds) {
  dialog->targetAddress = net.text(2);
  dialog->show();
  control<QTimer>(*dialog, "loadTimer")->stop();  // no load: the replies come from here
  const UnitSettings before = shownSettings(*dialog);
  for (int code = 0; code < 256; ++code) {
    for (const auto& [length, withNul] : lengthsWithAndWithoutNul()) {
      enterSettings(*dialog, before);
      dialog->applyReply(link::BlockAckReply{4242});
      const QByteArray bytes = reply(code, length, withNul);
      mainWindow->decodeReply(bytes, QStringLiteral("33333"), net.text(2));
      const auto info = length >= 2 ? link::find_setting(static_cast<std::uint8_t>(code)) : nullptr;
      UnitSettings expected = before;
      if (info) link::apply_reply(expected, link::decode_reply(net::to_bytes(bytes)));
      EXPECT_EQ(shownSettings(*dialog), expected) << "code " << code << " length " << length << " nul " << withNul;
      if (code == 3 && !withNul && length >= 16) {  // a full field: 13 characters, none cut, none beyond
        EXPECT_EQ(control<QLineEdit>(*dialog, "hostnameEdit")->text(), QString::fromLatin1(bytes.mid(3, 13)));
      }
      const auto byteAt = [&](int i) { return i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : 0; };
      const int ack = code == 255 && length >= 2 ? byteAt(3) * 256 + byteAt(4) : 4242;
      EXPECT_EQ(dialog->ackedBlock(), ack) << "length " << length;
    }
  }
  EXPECT_TRUE(mainWindow->logLines().isEmpty());
  dialog->hide();
}

// A unit that answers every datagram with one fixed datagram.
ScriptedUnit fixedAnswer(const std::string& address, const QByteArray& answer) {
  return ScriptedUnit(address, [answer](std::span<const std::uint8_t>, const ScriptedUnit::Answer& reply) {
    reply(
        std::span(reinterpret_cast<const std::uint8_t*>(answer.constData()), static_cast<std::size_t>(answer.size())));
  });
}

TEST_F(OddInputTest, DiscoveryByIpOverTheWireAtTheLengthLimits) {
  struct Case {
    int length;
    bool listed;       // the unit appears in the list
    int messageBytes;  // payload bytes in the log line, -1: no log line
  };
  std::vector<Case> cases{
      {0, false, -1},  // counts as no reply: the no-response message
      {1, false, 0},  {2, true, 0}, {3, true, 0}, {201, true, 198}, {8192, true, 8189},
  };
  // The client's receive buffer ends the datagram. Not under wine: its
  // WSARecvFrom reports a cut datagram without the bytes it did deliver, so
  // Qt reads it as empty (Windows reports them).
  if (!veltra::tests::kWindowsBuild) cases.push_back({9000, true, 8189});
  mainWindow->client().set_local_address(QHostAddress(net.text(100)));
  control<QSpinBox>(*mainWindow, "timeoutSpin")->setValue(200);
  int octet = 10;
  for (const Case& c : cases) {
    const std::string address = net.at(octet++);
    QByteArray answer = reply(200, c.length);
    ScriptedUnit unit = fixedAnswer(address, answer);
    ASSERT_TRUE(unit.bound());
    mainWindow->onClearLogClicked();
    control<QLineEdit>(*mainWindow, "ipAddressEdit")->setText(QString::fromStdString(address));
    control<QPushButton>(*mainWindow, "selectByIpButton")->click();
    auto* grid = control<QTableWidget>(*mainWindow, "unitList");
    EXPECT_EQ(grid->rowCount(), c.listed ? 2 : 1) << c.length;
    const auto boxes = ui::testing::takeShownBoxes();
    if (c.messageBytes < 0) {
      ASSERT_EQ(boxes.size(), 1u) << c.length;
      EXPECT_EQ(boxes[0].text, QStringLiteral("No response received from the server after 200 millseconds."));
      EXPECT_TRUE(hostile_test::replyLines(*mainWindow).isEmpty());
      continue;
    }
    EXPECT_TRUE(boxes.empty()) << c.length;
    const QStringList lines = hostile_test::replyLines(*mainWindow);
    ASSERT_EQ(lines.size(), 1) << c.length;
    const QStringList columns = lines[0].split(QLatin1Char('\t'));
    ASSERT_EQ(columns.size(), 5) << c.length;
    const std::string payload = answer.size() > 3
                                    ? std::string(answer.constData() + 3, static_cast<std::size_t>(c.messageBytes))
                                    : std::string();
    EXPECT_EQ(latin1(columns[3]), link::escape_control_bytes(payload)) << c.length;
  }
}

}  // namespace
}  // namespace settings_test

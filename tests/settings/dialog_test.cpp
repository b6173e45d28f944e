// The dialog as designed, replies routed into it while it is visible, and the
// NTP server list.
#include <QProgressBar>
#include <QTest>

#include "settings/group_shape.h"
#include "tests/settings/dialog_fixture.h"
#include "ui/message_box.h"

using namespace veltra;

namespace settings_test {
namespace {

Bytes textReplyBytes(std::uint8_t code, const std::string& text) {
  Bytes out{0x7B, code, 0x7D};
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

TEST_F(DialogTest, ControlsAsDesigned) {
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Change Settings on Unit"));
  EXPECT_EQ(dialog->size(), QSize(344, 612));
  EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());

  const struct {
    const char* name;
    const char* caption;
  } buttons[] = {{"JvXPButton3", "Set Target"},    {"JvXPButton1", "Reload"},
                 {"JvXPButton4", "Cancel"},        {"JvXPButton8", "Make WSF File"},
                 {"JvXPButton2", "Open File"},     {"JvXPButton5", "Send System File"},
                 {"JvXPButton6", "Open File"},     {"JvXPButton7", "Send WSF File"}};
  for (const auto& b : buttons) {
    auto* button = control<QPushButton>(*dialog, b.name);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QString::fromLatin1(b.caption)) << b.name;
    EXPECT_FALSE(button->isDefault() || button->autoDefault()) << b.name;
  }
  for (const char* name : {"JvXPButton3", "JvXPButton1", "JvXPButton4"})
    EXPECT_EQ(control<QPushButton>(*dialog, name)->width(), 110) << name;
  EXPECT_EQ(control<QCheckBox>(*dialog, "NTP_stat")->text(), QStringLiteral("NTP Server static "));
  EXPECT_EQ(control<QCheckBox>(*dialog, "NTP_stat")->toolTip(), QStringLiteral("use given IP of NTP (no DHCP NTP)"));

  // Typing stops at each edit's limit; the password edit masks what it shows.
  const struct {
    const char* name;
    int limit;
  } limits[] = {{"HOSTNAME", 12}, {"eMail_name", 30}, {"eMail_pass", 15}, {"eMail_domain", 20}, {"eMail_rcpt", 30}};
  for (const auto& l : limits) {
    auto* edit = control<QLineEdit>(*dialog, l.name);
    QTest::keyClicks(edit, QString(l.limit + 3, QLatin1Char('x')));
    EXPECT_EQ(edit->text().size(), l.limit) << l.name;
  }
  EXPECT_EQ(control<QLineEdit>(*dialog, "eMail_pass")->echoMode(), QLineEdit::Password);

  // The MAC edit takes letters and digits only, and puts the dashes itself.
  auto* mac = control<QLineEdit>(*dialog, "MAC_ADDRESS");
  EXPECT_EQ(mac->displayText(), QStringLiteral("__-__-__-__-__-__"));
  QTest::keyClicks(mac, QStringLiteral("0a:1B-2c3D4e5F"));
  EXPECT_EQ(mac->displayText(), QStringLiteral("0a-1B-2c-3D-4e-5F"));

  for (const char* name : {"IP_ADDRESS_STAT", "IP_ADDRESS_DYN", "MASK_ADDRESS", "GW_ADDRESS", "NTP_ADDRESS"})
    EXPECT_EQ(control<ui::Ipv4Edit>(*dialog, name)->text(), QStringLiteral("0.0.0.0")) << name;
  EXPECT_FALSE(control<ui::Ipv4Edit>(*dialog, "IP_ADDRESS_DYN")->isEnabled());

  auto* servers = control<QComboBox>(*dialog, "ComboBox1");
  EXPECT_TRUE(servers->isEditable());
  EXPECT_EQ(servers->width(), 145);
  ASSERT_EQ(servers->count(), 5);
  EXPECT_EQ(servers->itemText(0), QStringLiteral("select stat NTP"));
  for (int i = 1; i < 5; ++i) EXPECT_TRUE(servers->itemText(i).endsWith(QStringLiteral(".pool.ntp.org")));

  for (const char* name : {"JvgProgress1", "JvgProgress2"}) {
    auto* bar = control<QProgressBar>(*dialog, name);
    bar->setValue(42);
    EXPECT_EQ(bar->text(), QStringLiteral("Progress...[42%]")) << name;
  }

  const struct {
    const char* name;
    QSize size;
    QColor fill;
  } groups[] = {{"Shape1", {211, 289}, {255, 249, 206}}, {"Shape2", {122, 289}, {224, 255, 221}},
                {"Shape3", {334, 121}, {255, 249, 206}}, {"Shape4", {334, 83}, {255, 249, 206}},
                {"Shape5", {334, 102}, {255, 249, 206}}};
  for (const auto& g : groups) {
    auto* shape = control<GroupShape>(*dialog, g.name);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->size(), g.size) << g.name;
    EXPECT_EQ(shape->fill(), g.fill) << g.name;
  }

  // Before the first showing the loading panel covers the whole client area.
  auto* panel = control<QFrame>(*dialog, "Panel1");
  EXPECT_FALSE(panel->isHidden());
  EXPECT_EQ(panel->size(), QSize(337, 606));
  EXPECT_EQ(control<QLabel>(*dialog, "Label17")->text(), QStringLiteral("Wait while loading..."));
  EXPECT_EQ(control<QLabel>(*dialog, "Label18")->text(), QStringLiteral("Wait while loading..."));
  auto* timer = control<QTimer>(*dialog, "Timer1");
  EXPECT_EQ(timer->interval(), 50);
  EXPECT_FALSE(timer->isActive());
}

TEST_F(DialogTest, RepliesWhileVisibleGoIntoTheControlOfTheirCode) {
  dialog->show();
  control<QTimer>(*dialog, "Timer1")->stop();  // no load: only the replies below arrive

  const std::string thirteen = "ABCDEFGHIJKLM";
  const struct {
    const char* what;
    Bytes reply;
    std::function<void(UnitSettings&)> change;
  } cases[] = {
      {"flag on", {0x7B, 1, 0x7D, 1}, [](UnitSettings& s) { s.dhcp = true; }},
      {"flag byte other than 1", {0x7B, 16, 0x7D, 2}, [](UnitSettings& s) { s.ntp_static = false; }},
      {"short gateway", {0x7B, 10, 0x7D, 10, 20}, [](UnitSettings& s) { s.gateway = {10, 20, 0, 0}; }},
      {"dynamic IP", {0x7B, 15, 0x7D, 1, 2, 3, 4}, [](UnitSettings& s) { s.dynamic_ip = {1, 2, 3, 4}; }},
      {"MAC", {0x7B, 13, 0x7D, 0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E},
       [](UnitSettings& s) { s.mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}; }},
      // A full host name field: one character more than may be typed, kept whole.
      {"host name field full", textReplyBytes(3, thirteen), [&](UnitSettings& s) { s.hostname = thirteen; }},
      {"password", textReplyBytes(21, "pw"), [](UnitSettings& s) { s.mail_pass = "pw"; }},
      {"unit query", {0x7B, 200, 0x7D, 'h', 'i'}, [](UnitSettings&) {}},
      {"unknown code", {0x7B, 99, 0x7D, 1, 2, 3, 4}, [](UnitSettings&) {}},
      {"block ack", {0x7B, 255, 0x7D, 0x02, 0x01}, [](UnitSettings&) {}},
  };
  for (const auto& c : cases) {
    UnitSettings expected = shownSettings(*dialog);
    c.change(expected);
    form1->rx_decode(QByteArray(reinterpret_cast<const char*>(c.reply.data()), static_cast<qsizetype>(c.reply.size())),
                     QStringLiteral("33333"), QStringLiteral("127.0.30.9"));
    EXPECT_EQ(shownSettings(*dialog), expected) << c.what;
  }
  EXPECT_EQ(macText(*dialog), QStringLiteral("00-1A-2B-3C-4D-5E"));
  EXPECT_EQ(dialog->AckedBlock, 513);
  // Nothing reached the main window's list or log.
  EXPECT_TRUE(form1->listedUnits().isEmpty());
  EXPECT_TRUE(form1->logLines().isEmpty());
}

TEST_F(DialogTest, ChoosingAnNtpServerFillsOnlyTheNtpAddressWhenTheNameResolves) {
  auto* servers = control<QComboBox>(*dialog, "ComboBox1");
  servers->addItem(QStringLiteral("localhost"));
  servers->addItem(QStringLiteral("no-such-host.invalid"));
  const struct {
    const char* entry;
    link::Ipv4 ntpAfter;
  } cases[] = {
      {"localhost", {127, 0, 0, 1}},
      {"no-such-host.invalid", {127, 0, 0, 1}},  // a failed lookup changes nothing
      {"select stat NTP", {127, 0, 0, 1}},       // resolves nothing
  };
  UnitSettings expected = shownSettings(*dialog);
  for (const auto& c : cases) {
    servers->setCurrentIndex(servers->findText(QString::fromLatin1(c.entry)));
    expected.ntp_server = c.ntpAfter;
    EXPECT_EQ(shownSettings(*dialog), expected) << c.entry;
  }
  EXPECT_TRUE(ui::testing::takeShownBoxes().empty());
}

}  // namespace
}  // namespace settings_test

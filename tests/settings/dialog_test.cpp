// The dialog as designed, replies routed into it while it is visible, and the
// NTP server list.
#include <QProgressBar>
#include <QTest>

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

// How the controls behave as the dialog is built; where they stand and what
// they say is the layout file's, checked by the caption and tab order tests.
TEST_F(DialogTest, ControlsBehaveAsDesigned) {
  EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());  // not resizable

  // No button answers Enter on its own.
  for (auto* button : dialog->findChildren<QPushButton*>())
    EXPECT_FALSE(button->isDefault() || button->autoDefault()) << button->objectName().toStdString();

  // Typing stops at each edit's limit; the password edit masks what it shows.
  const struct {
    const char* name;
    int limit;
  } limits[] = {
      {"hostnameEdit", 12}, {"mailNameEdit", 30}, {"mailPassEdit", 15}, {"mailSmtpEdit", 20}, {"mailRcptEdit", 30}};
  for (const auto& l : limits) {
    auto* edit = control<QLineEdit>(*dialog, l.name);
    QTest::keyClicks(edit, QString(l.limit + 3, QLatin1Char('x')));
    EXPECT_EQ(edit->text().size(), l.limit) << l.name;
  }
  EXPECT_EQ(control<QLineEdit>(*dialog, "mailPassEdit")->echoMode(), QLineEdit::Password);

  // The MAC edit takes letters and digits only, and puts the dashes itself.
  auto* mac = control<QLineEdit>(*dialog, "macEdit");
  EXPECT_EQ(mac->displayText(), QStringLiteral("__-__-__-__-__-__"));
  QTest::keyClicks(mac, QStringLiteral("0a:1B-2c3D4e5F"));
  EXPECT_EQ(mac->displayText(), QStringLiteral("0a-1B-2c-3D-4e-5F"));

  for (const char* name : {"staticIpEdit", "dynamicIpEdit", "netmaskEdit", "gatewayEdit", "ntpServerEdit"})
    EXPECT_EQ(control<ui::Ipv4Edit>(*dialog, name)->text(), QStringLiteral("0.0.0.0")) << name;
  EXPECT_FALSE(control<ui::Ipv4Edit>(*dialog, "dynamicIpEdit")->isEnabled());

  auto* servers = control<QComboBox>(*dialog, "ntpServerList");
  EXPECT_TRUE(servers->isEditable());
  ASSERT_EQ(servers->count(), 5);
  EXPECT_EQ(servers->itemText(0), QStringLiteral("select stat NTP"));
  for (int i = 1; i < 5; ++i) EXPECT_TRUE(servers->itemText(i).endsWith(QStringLiteral(".pool.ntp.org")));

  for (const char* name : {"webProgress", "systemProgress"}) {
    auto* bar = control<QProgressBar>(*dialog, name);
    bar->setValue(42);
    EXPECT_EQ(bar->text(), QStringLiteral("Progress...[42%]")) << name;
  }

  // Before the first showing the loading panel covers the whole client area.
  auto* panel = control<QFrame>(*dialog, "loadingPanel");
  EXPECT_FALSE(panel->isHidden());
  EXPECT_EQ(panel->size(), QSize(337, 606));
  EXPECT_EQ(control<QLabel>(*dialog, "loadingTitle")->text(), QStringLiteral("Wait while loading..."));
  EXPECT_EQ(control<QLabel>(*dialog, "loadingStep")->text(), QStringLiteral("Wait while loading..."));
  auto* timer = control<QTimer>(*dialog, "loadTimer");
  EXPECT_EQ(timer->interval(), 50);
  EXPECT_FALSE(timer->isActive());
}

TEST_F(DialogTest, RepliesWhileVisibleGoIntoTheControlOfTheirCode) {
  dialog->show();
  control<QTimer>(*dialog, "loadTimer")->stop();  // no load: only the replies below arrive

  const std::string thirteen = "ABCDEFGHIJKLM";
  const struct {
    const char* what;
    Bytes reply;
    std::function<void(UnitSettings&)> change;
  } cases[] = {
      {"flag on", {0x7B, 1, 0x7D, 1}, [](UnitSettings& s) { s.dhcp = true; }},
      {"flag byte other than 1", {0x7B, 16, 0x7D, 2}, [](UnitSettings& s) { s.ntp_static = false; }},
      {"short gateway",
       {0x7B, 10, 0x7D, 10, 20},
       [](UnitSettings& s) {
         s.gateway = {10, 20, 0, 0};
       }},
      {"dynamic IP",
       {0x7B, 15, 0x7D, 1, 2, 3, 4},
       [](UnitSettings& s) {
         s.dynamic_ip = {1, 2, 3, 4};
       }},
      {"MAC",
       {0x7B, 13, 0x7D, 0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E},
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
    mainWindow->decodeReply(
        QByteArray(reinterpret_cast<const char*>(c.reply.data()), static_cast<qsizetype>(c.reply.size())),
        QStringLiteral("33333"), net.text(9));
    EXPECT_EQ(shownSettings(*dialog), expected) << c.what;
  }
  EXPECT_EQ(macText(*dialog), QStringLiteral("00-1A-2B-3C-4D-5E"));
  EXPECT_EQ(dialog->ackedBlock(), 513);
  // Nothing reached the main window's list or log.
  EXPECT_TRUE(mainWindow->listedUnits().isEmpty());
  EXPECT_TRUE(mainWindow->logLines().isEmpty());
}

TEST_F(DialogTest, ChoosingAnNtpServerFillsOnlyTheNtpAddressWhenTheNameResolves) {
  auto* servers = control<QComboBox>(*dialog, "ntpServerList");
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

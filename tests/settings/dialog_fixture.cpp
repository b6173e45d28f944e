/*
 * Test fixture for the unit settings dialog: it reads every control back into a UnitSettings,
 * writes one into the controls, and drives loading. Three constexpr tables pair each control's
 * object name with a pointer to a UnitSettings member. shownSettings and enterSettings walk the
 * same tables, so a new field needs one row in each direction. SetUp turns on recording of message
 * boxes, and TearDown hides the dialog, pops every override cursor and turns recording off again.
 * showAndLoad sets the target before showing, because showing starts the load, then waits until
 * loadDone reports the load has ended.
 */
#include "tests/settings/dialog_fixture.h"

#include <QApplication>
#include <QHostAddress>

#include "link/core/hex.h"
#include "tests/support/wait.h"
#include "ui/message_box.h"

using namespace veltra;

namespace settings_test {
namespace {

// Builds the string from the byte array's size rather than from a terminator, so a zero byte
// inside the text stays; it pairs with fromLatin1 in enterSettings.
std::string latin1(const QString& text) {
  const QByteArray b = text.toLatin1();
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

struct TextControl {
  const char* name;
  // A member pointer, so one loop body serves every row and reads or assigns through s.*field.
  std::string UnitSettings::*field;
};
constexpr TextControl kTexts[] = {
    {"hostnameEdit", &UnitSettings::hostname},  {"mailNameEdit", &UnitSettings::mail_name},
    {"mailPassEdit", &UnitSettings::mail_pass}, {"mailSmtpEdit", &UnitSettings::mail_smtp},
    {"mailRcptEdit", &UnitSettings::mail_rcpt},
};
struct AddressControl {
  const char* name;
  link::Ipv4 UnitSettings::*field;
};
constexpr AddressControl kAddresses[] = {
    {"gatewayEdit", &UnitSettings::gateway},      {"netmaskEdit", &UnitSettings::netmask},
    {"staticIpEdit", &UnitSettings::static_ip},   {"ntpServerEdit", &UnitSettings::ntp_server},
    {"dynamicIpEdit", &UnitSettings::dynamic_ip},
};
struct FlagControl {
  const char* name;
  bool UnitSettings::*field;
};
constexpr FlagControl kFlags[] = {{"dhcpCheck", &UnitSettings::dhcp},
                                  {"ntpCheck", &UnitSettings::ntp},
                                  {"ntpStaticCheck", &UnitSettings::ntp_static}};

}  // namespace

UnitSettings shownSettings(UnitSettingsDialog& dialog) {
  UnitSettings s;
  for (const auto& f : kFlags) s.*f.field = control<QCheckBox>(dialog, f.name)->isChecked();
  for (const auto& t : kTexts) s.*t.field = latin1(control<QLineEdit>(dialog, t.name)->text());
  for (const auto& a : kAddresses) s.*a.field = control<ui::Ipv4Edit>(dialog, a.name)->octets();
  // The blank mask "__-__-__-__-__-__" or a half-typed MAC throws ConversionError, and the MAC is
  // then left all zero instead of failing the test.
  try {
    s.mac = link::parse_mac(latin1(macText(dialog)));
  } catch (const link::ConversionError&) {
    s.mac = {};
  }
  return s;
}

// displayText keeps the input mask's placeholders, which is why an empty edit reads as
// "__-__-__-__-__-__" and not as dashes only.
QString macText(UnitSettingsDialog& dialog) { return control<QLineEdit>(dialog, "macEdit")->displayText(); }

void enterSettings(UnitSettingsDialog& dialog, const UnitSettings& s) {
  for (const auto& f : kFlags) control<QCheckBox>(dialog, f.name)->setChecked(s.*f.field);
  // fromLatin1 on c_str() stops at the first zero byte, so only text up to an embedded zero
  // reaches the edit.
  for (const auto& t : kTexts) control<QLineEdit>(dialog, t.name)->setText(QString::fromLatin1((s.*t.field).c_str()));
  for (const auto& a : kAddresses) control<ui::Ipv4Edit>(dialog, a.name)->setOctets(s.*a.field);
  // Only the hex digits matter here; the edit's mask puts the dashes back in place.
  control<QLineEdit>(dialog, "macEdit")->setText(QString::fromStdString(link::format_mac(s.mac)));
}

UnitSettings editedSettings() {
  UnitSettings s = sim::default_settings();
  // Inverting the flags makes them differ from the defaults whatever those defaults are.
  s.dhcp = !s.dhcp;
  s.ntp = !s.ntp;
  s.ntp_static = !s.ntp_static;
  s.hostname = "EDITED-UNIT";
  s.gateway = {10, 0, 0, 1};
  s.netmask = {255, 0, 0, 0};
  s.static_ip = {10, 1, 2, 3};
  s.mac = {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01};
  s.ntp_server = {10, 0, 0, 123};
  s.mail_name = "new@example.org";
  s.mail_pass = "n3w-pass";
  s.mail_smtp = "smtp.example.org";
  s.mail_rcpt = "ops@example.org";
  return s;
}

void DialogTest::SetUp() { ui::testing::recordBoxes(true); }

void DialogTest::TearDown() {
  if (dialog->isVisible()) dialog->hide();
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  ui::testing::recordBoxes(false);
}

void DialogTest::useClient(const std::string& clientAddress, int receiveTimeoutMs) {
  mainWindow->client().set_local_address(QHostAddress(QString::fromStdString(clientAddress)));
  mainWindow->client().set_receive_timeout(receiveTimeoutMs);
  // In Broadcast mode the client sends to the dialog's targetAddress instead of a unit picked in
  // the main window.
  mainWindow->selectMode =
      MainWindow::SelectMode::Broadcast;  // as after a broadcast: requests go to the dialog's target
}

void DialogTest::showAndLoad(const QString& target) {
  // The target must be set before show(), since showing starts the load that reads from it.
  dialog->targetAddress = target;
  dialog->show();
  ASSERT_TRUE(waitForLoad());
}

bool DialogTest::loadDone() {
  // All three must hold: the load timer stopped, the dialog re-enabled, and the loading panel
  // hidden again.
  return !control<QTimer>(*dialog, "loadTimer")->isActive() && dialog->isEnabled() &&
         !control<QFrame>(*dialog, "loadingPanel")->isVisible();
}

bool DialogTest::waitForLoad(int limitMs) {
  // showAndLoad asserts on this result, so a load that outlasts limitMs fails the test there.
  return veltra::tests::wait_until([this] { return loadDone(); }, std::chrono::milliseconds(limitMs));
}

void DialogTest::clickSetTarget() { control<QPushButton>(*dialog, "setTargetButton")->click(); }

}  // namespace settings_test

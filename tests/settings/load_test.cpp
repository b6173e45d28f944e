// Reading a unit's settings into the dialog: silent units, late replies,
// "Reload", "Cancel" and a load that ends on a network error.
#include <QProgressBar>

#include "tests/settings/dialog_fixture.h"
#include "ui/message_box.h"

using namespace veltra;

namespace settings_test {
namespace {

// The address edits are reset to this before a load, so a field still all-ones means its setting
// got no reply.
constexpr link::Ipv4 kAllOnes{255, 255, 255, 255};

TEST_F(DialogTest, SilentUnitLeavesResetFieldsAndKeepsThreeValuesOfThePreviousUnit) {
  UnitSettings first = sim::default_settings();
  first.ntp_static = true;
  first.static_ip = {10, 3, 3, 3};
  first.dynamic_ip = {10, 3, 3, 4};
  // The first unit's values for the NTP static flag and the two IPs must still be shown after the
  // silent unit's load.
  units.start(net.at(3), first);
  sim::Faults silent;
  silent.silent = true;
  // The silent unit is kept so its received requests can be checked after the load.
  sim::SimUnit& quiet = units.start(net.at(4), sim::default_settings(), silent);
  // A 100 ms wait per reply keeps the fourteen unanswered requests to about 1.4 s.
  useClient(net.at(103), 100);

  showAndLoad(net.text(3));
  EXPECT_EQ(shownSettings(*dialog), first);
  // Cancel hides the dialog, and the next showing runs a new load against the new target.
  control<QPushButton>(*dialog, "cancelButton")->click();
  ASSERT_FALSE(dialog->isVisible());

  showAndLoad(net.text(4));
  // A default UnitSettings plus all-ones addresses is everything the load resets; the three values
  // copied next come from the first unit because the load leaves them as they were.
  UnitSettings expected;  // everything the load resets: empty, unchecked, all-ones
  expected.gateway = expected.netmask = expected.ntp_server = kAllOnes;
  expected.ntp_static = first.ntp_static;
  expected.static_ip = first.static_ip;
  expected.dynamic_ip = first.dynamic_ip;
  EXPECT_EQ(shownSettings(*dialog), expected);
  EXPECT_EQ(macText(*dialog), QStringLiteral("__-__-__-__-__-__"));
  EXPECT_TRUE(control<QPushButton>(*dialog, "reloadButton")->isEnabled());
  EXPECT_TRUE(ui::testing::takeShownBoxes().empty());

  // Fourteen bare read requests in the load's order, none repeated.
  const std::vector<std::uint8_t> codes{101, 102, 116, 103, 110, 111, 112, 115, 113, 114, 120, 121, 122, 123};
  const auto received = quiet.received();
  ASSERT_EQ(received.size(), codes.size());
  // A bare read request is the code between 0x7B and 0x7D, with no payload.
  for (std::size_t i = 0; i < codes.size(); ++i)
    EXPECT_EQ(received[i].bytes, (Bytes{0x7B, codes[i], 0x7D})) << "request " << i + 1;
}

TEST_F(DialogTest, LateReplyFillsTheControlOfTheSettingItCarries) {
  // The host name reply misses its own wait and arrives during the gateway's,
  // which the unit leaves unanswered.
  sim::Faults late;
  // Code 103 comes right before 110 in the load's order, so a 600 ms delay against a 400 ms wait
  // lands the reply inside the wait for 110. The reply is still decoded by its own code, so the
  // host name is filled and only the gateway stays all-ones.
  late.delay_for_code[103] = 600;
  late.ignore_codes = {110};
  units.start(net.at(5), sim::default_settings(), late);
  useClient(net.at(105), 400);

  showAndLoad(net.text(5));
  UnitSettings expected = sim::default_settings();
  expected.gateway = kAllOnes;
  EXPECT_EQ(shownSettings(*dialog), expected);
}

TEST_F(DialogTest, ReloadReplacesEditsCancelSendsNothingAndEveryShowingStartsAfresh) {
  sim::SimUnit& unit = units.start(net.at(6));
  useClient(net.at(106), 300);
  showAndLoad(net.text(6));

  // The edits must be overwritten by the reload, so they differ from the unit's defaults.
  enterSettings(*dialog, editedSettings());
  auto* reload = control<QPushButton>(*dialog, "reloadButton");
  reload->click();
  // Reload is disabled while its own load runs and enabled again once it ends.
  EXPECT_FALSE(reload->isEnabled());
  ASSERT_TRUE(waitForLoad());
  EXPECT_TRUE(reload->isEnabled());
  EXPECT_EQ(shownSettings(*dialog), sim::default_settings());

  control<QLineEdit>(*dialog, "systemFileEdit")->setText(QStringLiteral("system.bin"));
  control<QLineEdit>(*dialog, "webFileEdit")->setText(QStringLiteral("web.wsf"));
  auto* servers = control<QComboBox>(*dialog, "ntpServerList");
  servers->addItem(QStringLiteral("localhost"));
  servers->setCurrentIndex(servers->count() - 1);
  control<QProgressBar>(*dialog, "webProgress")->setValue(40);

  // Clearing first means anything received after this point was sent by Cancel.
  unit.clear_received();
  control<QPushButton>(*dialog, "cancelButton")->click();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(unit.received().empty());

  dialog->show();
  // After Cancel and a new showing, the system file name, the NTP choice and the progress are
  // reset, while the web file name is kept.
  EXPECT_TRUE(control<QLineEdit>(*dialog, "systemFileEdit")->text().isEmpty());
  EXPECT_EQ(control<QLineEdit>(*dialog, "webFileEdit")->text(), QStringLiteral("web.wsf"));
  EXPECT_EQ(servers->currentIndex(), 0);
  EXPECT_EQ(servers->currentText(), QStringLiteral("select stat NTP"));
  EXPECT_EQ(control<QProgressBar>(*dialog, "webProgress")->value(), 0);
  for (const char* hidden : {"sendSystemFileButton", "systemProgress", "sendWebFileButton", "webProgress"})
    EXPECT_TRUE(control<QWidget>(*dialog, hidden)->isHidden()) << hidden;
  ASSERT_TRUE(waitForLoad());
  EXPECT_EQ(shownSettings(*dialog), sim::default_settings());
}

TEST_F(DialogTest, NetworkErrorEndsTheLoadAtItsStepAndLeavesTheDialogUsable) {
  useClient(net.at(107), 100);
  // The client sends to IPv4 units only, so this target fails at the first send.
  showAndLoad(QStringLiteral("::1"));

  const auto boxes = ui::testing::takeShownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, ui::BoxKind::Error);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Not an IPv4 address: ::1"));
  // The step label still names the first setting of the load, so it shows where the load stopped.
  EXPECT_EQ(control<QLabel>(*dialog, "loadingStep")->text(), QStringLiteral("now loading DHCP on/off"));
  EXPECT_TRUE(control<QPushButton>(*dialog, "reloadButton")->isEnabled());
  EXPECT_TRUE(dialog->isVisible());
}

}  // namespace
}  // namespace settings_test

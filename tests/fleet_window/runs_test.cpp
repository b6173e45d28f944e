// The window's runs against simulated units: find, read, apply with its
// preview, stop, retry and export, as an operator drives them.
#include <QCheckBox>
#include <QRadioButton>

#include "fleet/inventory_report.h"
#include "tests/fleet_window/units_fixture.h"

namespace fleet_window_test {
namespace {

using veltra::link::Code;

TEST_F(UnitsTest, FindShowsEachUnitByItsMacAndARememberedOneThatIsGoneAsOffline) {
  startUnits(160, 3);
  // Two units configured with one STATIC_IP: a finding on both rows.
  auto settings = units[2]->settings();
  settings.static_ip = {127, 0, 160, 2};
  units[2]->setSettings(settings);

  findOn(QStringLiteral("127.0.160.1-127.0.160.5"));
  ASSERT_EQ(window->model().rowCount(), 3) << status().toStdString();
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const QString key = macOf(i);
    EXPECT_EQ(cell(key, FleetModel::AddressColumn), address(160, static_cast<int>(i) + 1));
    EXPECT_EQ(cell(key, FleetModel::StateColumn), QStringLiteral("done"));
    EXPECT_EQ(setting(key, Code::HOSTNAME), QStringLiteral("unit-%1").arg(i + 1));
  }
  EXPECT_TRUE(cell(macOf(1), window->model().findingsColumn()).contains(QStringLiteral("127.0.160.2")));
  EXPECT_FALSE(cell(macOf(2), window->model().findingsColumn()).isEmpty());
  EXPECT_TRUE(cell(macOf(0), window->model().findingsColumn()).isEmpty());
  EXPECT_TRUE(status().startsWith(QStringLiteral("3 units answered, 3 read in full"))) << status().toStdString();

  // The third unit goes away; the next find shows it offline, greyed, with when it was last seen.
  const QString gone = macOf(2);
  const QString lastSeen = cell(gone, window->model().lastSeenColumn());
  units[2]->stop();
  findOn(QStringLiteral("127.0.160.1-127.0.160.5"));
  ASSERT_EQ(window->model().rowCount(), 3);
  EXPECT_EQ(cell(gone, FleetModel::StateColumn), QStringLiteral("offline"));
  EXPECT_EQ(cell(gone, window->model().lastSeenColumn()), lastSeen);
  EXPECT_FALSE(window->model().unit(window->model().rowOf(gone)).unit.online);
  EXPECT_TRUE(window->model().index(window->model().rowOf(gone), 0).data(Qt::ForegroundRole).isValid());
  EXPECT_TRUE(status().contains(QStringLiteral("1 gone"))) << status().toStdString();

  // A new window, as on the next day, finds the same from the remembered inventory.
  window = std::make_unique<FleetWindow>();
  window->show();
  control<QCheckBox>("adaptersCheck")->setChecked(false);
  findOn(QStringLiteral("127.0.160.1-127.0.160.2"));
  EXPECT_EQ(window->model().rowCount(), 3);
  EXPECT_EQ(cell(gone, FleetModel::StateColumn), QStringLiteral("offline"));
}

TEST_F(UnitsTest, ReadShowsWhatTheSelectedUnitsHoldNow) {
  startUnits(161, 3);
  findOn(QStringLiteral("127.0.161.0/29"));
  ASSERT_EQ(window->model().rowCount(), 3);
  for (auto& unit : units) {
    auto s = unit->settings();
    s.hostname = "renamed";
    unit->setSettings(s);
  }
  window->selectKeys({macOf(0), macOf(2)});
  runAndWait("readButton");
  EXPECT_EQ(setting(macOf(0), Code::HOSTNAME), QStringLiteral("renamed"));
  EXPECT_EQ(setting(macOf(2), Code::HOSTNAME), QStringLiteral("renamed"));
  EXPECT_EQ(setting(macOf(1), Code::HOSTNAME), QStringLiteral("unit-2"));  // not selected, not read
  EXPECT_EQ(cell(macOf(1), FleetModel::StateColumn), QString());
  EXPECT_EQ(status(), QStringLiteral("Read 2 units: 2 succeeded, 0 failed, 0 silent"));
}

}  // namespace
}  // namespace fleet_window_test

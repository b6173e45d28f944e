// The window after a restart, as an operator opens it the next morning: the
// last inventory in the table with its age, and the find row and option row
// as they were left, before anything is asked.
#include <QSpinBox>
#include <QTabBar>

#include "tests/fleet_window/units_fixture.h"

namespace fleet_window_test {
namespace {

TEST_F(UnitsTest, TheWindowOpensWithTheLastInventoryAndTheFieldsAsTheyWereLeft) {
  startUnits(150, 3);
  const QString hosts = writeFile("hosts.txt", "127.0.150.2\n");
  control<QLineEdit>("hostListEdit")->setText(hosts);
  control<QSpinBox>("canarySpin")->setValue(2);
  control<QSpinBox>("resendSpin")->setValue(7);
  control<QSpinBox>("timeoutSpin")->setValue(450);
  control<QSpinBox>("maxFailuresSpin")->setValue(9);
  findOn(QStringLiteral("127.0.150.1-127.0.150.3"));
  ASSERT_EQ(window->model().rowCount(), 3) << status().toStdString();
  stopUnit(2);
  findOn(QStringLiteral("127.0.150.1-127.0.150.3"));  // the third is now remembered offline
  window->close();

  window = std::make_unique<FleetWindow>();
  window->show();
  // Nothing asked yet: the rows come from the remembered inventory.
  for (auto& unit : units) unit->clear_received();
  ASSERT_EQ(window->model().rowCount(), 3);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_GE(window->model().rowOf(macOf(i)), 0) << i;
  EXPECT_EQ(cell(macOf(2), FleetModel::StateColumn), QStringLiteral("offline"));
  EXPECT_EQ(setting(macOf(1), veltra::link::Code::HOSTNAME), QStringLiteral("unit-2"));
  EXPECT_TRUE(status().startsWith(QStringLiteral("The last inventory, of "))) << status().toStdString();
  EXPECT_TRUE(
      status().endsWith(QStringLiteral("(just now): 3 units, 1 of them offline then. Find (F5) asks them now.")))
      << status().toStdString();
  EXPECT_TRUE(control<QLabel>("ageLabel")->text().endsWith(QStringLiteral("(just now)")))
      << control<QLabel>("ageLabel")->text().toStdString();
  EXPECT_EQ(control<QTabBar>("stateTabs")->tabText(7), QStringLiteral("Offline (1)"));
  for (auto& unit : units) EXPECT_EQ(unit->received().size(), 0u);

  // The fields as they were left, "Every adapter" unticked among them.
  EXPECT_EQ(control<QLineEdit>("rangesEdit")->text(), QStringLiteral("127.0.150.1-127.0.150.3"));
  EXPECT_EQ(control<QLineEdit>("hostListEdit")->text(), hosts);
  EXPECT_FALSE(control<QCheckBox>("adaptersCheck")->isChecked());
  EXPECT_EQ(control<QSpinBox>("canarySpin")->value(), 2);
  EXPECT_EQ(control<QSpinBox>("resendSpin")->value(), 7);
  EXPECT_EQ(control<QSpinBox>("timeoutSpin")->value(), 450);
  EXPECT_EQ(control<QSpinBox>("maxFailuresSpin")->value(), 9);
  keepScreenshot(*window, "fleet-window-restarted.png");

  // A Find then asks them, and the age starts again.
  runAndWait("findButton");
  EXPECT_EQ(cell(macOf(0), FleetModel::StateColumn), QStringLiteral("done"));
  EXPECT_GT(units[0]->received().size(), 0u);
}

TEST_F(UnitsTest, StoredFieldsThatCannotBeReadLeaveTheDesignedOnes) {
  window.reset();
  QSettings s(QStringLiteral("Ostrel"), QStringLiteral("MIRELL"));
  s.setValue(QStringLiteral("Fleet/Fields/canarySpin"), QStringLiteral("many"));
  s.setValue(QStringLiteral("Fleet/Fields/timeoutSpin"), 99999);  // beyond the spin box's range
  s.setValue(QStringLiteral("Fleet/Fields/adaptersCheck"), QStringLiteral("perhaps"));
  s.sync();
  window = std::make_unique<FleetWindow>();
  window->show();
  EXPECT_EQ(control<QSpinBox>("canarySpin")->value(), 0);
  EXPECT_EQ(control<QSpinBox>("timeoutSpin")->value(), 300);
  EXPECT_TRUE(control<QCheckBox>("adaptersCheck")->isChecked());
  // With no inventory remembered the table is empty and says nothing of one.
  EXPECT_EQ(window->model().rowCount(), 0);
  EXPECT_TRUE(control<QLabel>("ageLabel")->text().isEmpty());
}

}  // namespace
}  // namespace fleet_window_test

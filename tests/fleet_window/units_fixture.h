#pragma once
// The fleet window against simulated units on loopback: each unit on an
// address of its own with a MAC of its own and settings that fit where it
// answers from, and a data folder (remembered inventory, audit log) of the
// test's own.
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

#include "fleet_window/apply_dialog.h"
#include "fleet_window/fleet_session.h"
#include "fleet_window/preview_dialog.h"
#include "link/core/hex.h"
#include "sim/sim_unit.h"
#include "tests/fleet_window/window_fixture.h"
#include "tests/support/loopback.h"
#include "tests/support/sim_units.h"

namespace fleet_window_test {

using veltra::fleet_window::ApplyDialog;
using veltra::fleet_window::FleetModel;
using veltra::fleet_window::PreviewDialog;
using Kind = RowState::Kind;

class UnitsTest : public FleetWindowTest {
 protected:
  void SetUp() override {
    dataBefore_ = qgetenv("VELTRA_DATA_DIR");
    qputenv("VELTRA_DATA_DIR", QFile::encodeName(dir_.filePath(QStringLiteral("data"))));
    FleetWindowTest::SetUp();
    control<QCheckBox>("adaptersCheck")->setChecked(false);  // loopback only
  }
  void TearDown() override {
    FleetWindowTest::TearDown();  // the window ends its run before the units go
    sims_.stop_all();
    units.clear();
    qputenv("VELTRA_DATA_DIR", dataBefore_);
  }

  // Units at net.1 to net.n, MACs 02-00-00-00-<net>-<n>, each with its own
  // address as STATIC_IP in net.0/24.
  void startUnits(int net, int count) {
    for (int i = 1; i <= count; ++i) {
      veltra::sim::SimConfig config;
      config.address = address(net, i).toStdString();
      config.settings.mac = {0x02, 0, 0, 0, static_cast<std::uint8_t>(net), static_cast<std::uint8_t>(i)};
      config.settings.static_ip = {127, 0, static_cast<std::uint8_t>(net), static_cast<std::uint8_t>(i)};
      config.settings.gateway = {127, 0, static_cast<std::uint8_t>(net), 254};
      config.settings.netmask = {255, 255, 255, 0};
      config.settings.hostname = "unit-" + std::to_string(i);
      units.push_back(&sims_.start(config));
      addresses_.push_back(config.address);
    }
  }
  // The unit at index i stops; what it received stays readable.
  void stopUnit(std::size_t i) {
    if (standing(i)) sims_.stop(addresses_[i]);
  }
  // The unit at index i, stopped if it still answers, starts again at
  // another address with these settings.
  void restartUnit(std::size_t i, const QString& address, const veltra::link::UnitSettings& settings) {
    stopUnit(i);
    veltra::sim::SimConfig config;
    config.address = address.toStdString();
    config.settings = settings;
    units[i] = &sims_.start(config);
    addresses_[i] = config.address;
  }
  // Address i of the /24 whose third octet is net (second octet 0): each
  // such /24 is in the loopback registry for the test file that names it.
  static QString address(int net, int i) {
    return QString::fromStdString(veltra::tests::Block(0x7F000000u | static_cast<std::uint32_t>(net) << 8).at(i));
  }
  QString macOf(std::size_t i) const {
    return QString::fromStdString(veltra::link::format_mac(units[i]->settings().mac));
  }

  // Presses a button and waits, bounded, for the run it started to end.
  void runAndWait(const char* button) {
    control<QPushButton>(button)->click();
    waitForRun();
  }
  void waitForRun() {
    QTRY_VERIFY_WITH_TIMEOUT(!window->session().busy(), 30000);
    QCoreApplication::processEvents();
  }
  QString status() { return control<QLabel>("statusLabel")->text(); }
  QString cell(const QString& key, int column) {
    const int row = window->model().rowOf(key);
    return row < 0 ? QStringLiteral("(no row)") : window->model().index(row, column).data().toString();
  }
  QString setting(const QString& key, veltra::link::Code code) {
    return cell(key, window->model().columnOf(*veltra::link::find_setting(code)));
  }
  void findOn(const QString& ranges) {
    control<QLineEdit>("rangesEdit")->setText(ranges);
    runAndWait("findButton");
  }
  // The write commands a unit received (neither read requests nor presence queries).
  static std::size_t writesTo(const veltra::sim::SimUnit& unit) {
    std::size_t n = 0;
    for (const auto& d : unit.received())
      if (d.bytes.size() >= 3 && d.bytes[0] == '{' && d.bytes[2] == '}' && d.bytes[1] < 100) ++n;
    return n;
  }
  QString writeFile(const char* name, const QByteArray& bytes) {
    const QString path = dir_.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // Opens the form; arrange fills it; then asks for the preview and waits for it.
  PreviewDialog* previewWith(const std::function<void(ApplyDialog&)>& arrange) {
    control<QPushButton>("applyButton")->click();
    auto* form = window->findChild<ApplyDialog*>();
    EXPECT_NE(form, nullptr);
    if (!form) return nullptr;
    arrange(*form);
    veltra_test::control<QPushButton>(*form, "previewButton")->click();
    waitForRun();
    PreviewDialog* preview = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (preview = window->findChild<PreviewDialog*>()) != nullptr; }, 5000))
        << status().toStdString();
    return preview;
  }
  QString folder() const { return dir_.path(); }
  QString dataFile(const char* name) const {
    return dir_.filePath(QStringLiteral("data/") + QString::fromLatin1(name));
  }

  std::vector<veltra::sim::SimUnit*> units;  // as started, in order

 private:
  // Whether the unit at index i still stands where it started (another may
  // stand there since it stopped).
  bool standing(std::size_t i) { return sims_.stands(addresses_[i]) && &sims_.at(addresses_[i]) == units[i]; }

  veltra::tests::SimUnits sims_;
  std::vector<std::string> addresses_;
  QTemporaryDir dir_;
  QByteArray dataBefore_;
};

}  // namespace fleet_window_test

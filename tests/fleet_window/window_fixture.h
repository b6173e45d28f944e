#pragma once
// The fleet window as the program opens it, with message boxes recorded and
// file dialogs answered by the test, and nothing remembered from an earlier
// test's window.
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "fleet_window/fleet_model.h"
#include "fleet_window/fleet_window.h"
#include "fleet_window/row_inbox.h"
#include "tests/support/control.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"

// Texts in a failure message as text, not as a list of 2-byte objects.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace fleet_window_test {

using veltra::fleet_window::FleetWindow;
using veltra::fleet_window::RowState;
using veltra::fleet_window::RowUpdate;
using veltra::fleet_window::UnitRow;

// A picture of a window as a test leaves it, in the folder the build names:
// the docs point at these. At 200 % scaling its name ends in "-200".
inline void keepScreenshot(QWidget& window, const char* name) {
#ifdef VELTRA_SCREENSHOTS
  const QString folder = QStringLiteral(VELTRA_SCREENSHOTS);
  QDir().mkpath(folder);
  QString file = QString::fromLatin1(name);
  if (window.devicePixelRatio() > 1.5) file.insert(file.lastIndexOf(QLatin1Char('.')), QStringLiteral("-200"));
  QCoreApplication::processEvents();  // laid out and painted as the operator sees it
  window.grab().save(QDir(folder).filePath(file));
#else
  (void)window;
  (void)name;
#endif
}

inline void forgetPlacement() {
  QSettings(QStringLiteral("Ostrel"), QStringLiteral("MIRELL")).remove(QStringLiteral("Fleet"));
}

class FleetWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    veltra::ui::testing::recordBoxes(true);
    veltra::ui::testing::presetFileDialogs(true);
    forgetPlacement();
    window = std::make_unique<FleetWindow>();
    window->show();
  }
  void TearDown() override {
    window.reset();
    veltra::ui::testing::presetFileDialogs(false);
    veltra::ui::testing::recordBoxes(false);
  }

  template <class T>
  T* control(const char* name) {
    return veltra_test::control<T>(*window, name);
  }

  // The table's text at a row as shown (after sorting and filtering).
  QString shown(int viewRow, int column) { return window->sortedView().index(viewRow, column).data().toString(); }

  std::unique_ptr<FleetWindow> window;
};

inline UnitRow unitRow(const QString& mac, const QString& address, const QString& hostname = QStringLiteral("unit")) {
  UnitRow row;
  row.unit.key = mac;
  row.unit.mac = mac;
  row.unit.address = address;
  row.unit.interface_name = QStringLiteral("lo");
  row.unit.answer = QStringLiteral("VELTRA unit");
  row.unit.settings = {{QStringLiteral("HOSTNAME"), hostname}, {QStringLiteral("DHCP"), false}};
  row.unit.read = true;
  row.unit.last_seen = QDateTime::currentDateTimeUtc();
  return row;
}

inline RowUpdate found(const UnitRow& row) { return RowUpdate{row.key(), row, std::nullopt}; }
inline RowUpdate stateOf(const QString& key, RowState state) { return RowUpdate{key, std::nullopt, state}; }

}  // namespace fleet_window_test

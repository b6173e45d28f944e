#pragma once
// The main window and the settings dialog as start-up makes them, talking to
// simulated units on loopback addresses of the test's own.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "app/startup.h"
#include "link/core/unit_settings.h"
#include "settings/unit_settings_dialog.h"
#include "sim/sim_config.h"
#include "sim/sim_unit.h"
#include "tests/support/control.h"
#include "tests/support/loopback.h"
#include "tests/support/sim_units.h"
#include "ui/ipv4_edit.h"

namespace settings_test {

using veltra::app::createWindows;
using veltra::app::MainWindow;
using veltra::app::Windows;
using veltra::link::Bytes;
using veltra::link::UnitSettings;
using veltra::settings::UnitSettingsDialog;

using veltra_test::control;

// What the dialog's controls show, as unit settings. The MAC is read from its
// text and left zero when the text does not convert.
UnitSettings shownSettings(UnitSettingsDialog& dialog);
QString macText(UnitSettingsDialog& dialog);
// Puts every value into its control, the display-only dynamic IP included.
void enterSettings(UnitSettingsDialog& dialog, const UnitSettings& s);

// Settings that differ from the simulated unit's defaults in every field.
UnitSettings editedSettings();

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The main window's client sends from clientAddress and waits
  // receiveTimeoutMs for each reply.
  void useClient(const std::string& clientAddress, int receiveTimeoutMs);

  // Shows the dialog (not modally) for the unit and waits for its load.
  void showAndLoad(const QString& target);
  // True once the load that a showing or "Reload" started has ended.
  bool loadDone();
  bool waitForLoad(int limitMs = 15000);
  void clickSetTarget();

  const veltra::tests::Block net = veltra::tests::fresh_block();  // the test's own addresses
  veltra::tests::SimUnits units;
  Windows windows = createWindows();
  MainWindow* mainWindow = windows.mainWindow.get();
  UnitSettingsDialog* dialog = windows.settingsDialog.get();
};

}  // namespace settings_test

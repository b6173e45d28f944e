#pragma once
// The three windows as start-up creates them, the main window shown, message
// boxes recorded instead of shown, and a /24 of loopback of the test's own.
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <utility>

#include "app/main_window.h"
#include "app/startup.h"
#include "sim/sim_unit.h"
#include "tests/support/loopback.h"
#include "tests/support/sim_units.h"
#include "ui/message_box.h"

using veltra::app::createWindows;
using veltra::app::MainWindow;
using veltra::app::Windows;

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    veltra::ui::testing::recordBoxes(true);
    windows = createWindows();
    windows.mainWindow->show();
  }
  void TearDown() override {
    windows = Windows{};
    veltra::ui::testing::recordBoxes(false);
  }

  MainWindow& form() { return *windows.mainWindow; }
  template <class T>
  T* child(const char* name) {
    T* w = form().findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void press(const char* name) { child<QPushButton>(name)->click(); }
  void setText(const char* name, const QString& text) { child<QLineEdit>(name)->setText(text); }

  // A unit that answers the presence query with `payload`.
  veltra::sim::SimUnit& startUnit(const std::string& address, const veltra::sim::Faults& faults = {},
                                  const std::string& payload = "unit here") {
    veltra::sim::SimConfig config;
    config.address = address;
    config.query_payload = payload;
    config.faults = faults;
    return units.start(config);
  }

  const veltra::tests::Block net = veltra::tests::fresh_block();
  veltra::tests::SimUnits units;
  Windows windows;
};

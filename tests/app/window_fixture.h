#pragma once
// The three windows as start-up creates them, the main window shown, message
// boxes recorded instead of shown.
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <utility>

#include "app/main_window.h"
#include "app/startup.h"
#include "sim/sim_unit.h"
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

  std::unique_ptr<veltra::sim::SimUnit> startUnit(const std::string& address, veltra::sim::Faults faults = {},
                                                  const std::string& payload = "unit here") {
    veltra::sim::SimConfig config;
    config.address = address;
    config.port = 33334;
    config.query_payload = payload;
    config.faults = std::move(faults);
    auto unit = std::make_unique<veltra::sim::SimUnit>(config);
    if (const auto started = unit->start(); !started) {
      ADD_FAILURE() << "simulated unit at " << address << ": " << started.error();
      return nullptr;
    }
    return unit;
  }

  Windows windows;
};

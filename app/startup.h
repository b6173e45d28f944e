#pragma once
// Start-up: the three windows are created in a fixed order, only the main
// window is shown, and closing it ends the program.
#include <memory>

class MainWindow;
class UnitSettingsDialog;
class WsfBuilderDialog;

struct Windows {
  std::unique_ptr<MainWindow> mainWindow;
  std::unique_ptr<UnitSettingsDialog> settingsDialog;
  std::unique_ptr<WsfBuilderDialog> builder;
  Windows();
  ~Windows();
  Windows(Windows&&) noexcept;
  Windows& operator=(Windows&& other) noexcept;
  void reset();
};

// Creates the main window, then the settings dialog, then the builder, and
// wires them together. Nothing is shown.
Windows createWindows();

#pragma once
// Start-up: the three windows are created in a fixed order, only the main
// window is shown, and closing it ends the program.
#include <memory>

namespace veltra::settings {
class UnitSettingsDialog;
}
namespace veltra::wsf {
class WsfBuilderDialog;
}

namespace veltra::app {

class MainWindow;

struct Windows {
  std::unique_ptr<MainWindow> mainWindow;
  std::unique_ptr<settings::UnitSettingsDialog> settingsDialog;
  std::unique_ptr<wsf::WsfBuilderDialog> builder;
  Windows();
  ~Windows();
  Windows(Windows&&) noexcept;
  Windows& operator=(Windows&& other) noexcept;
  void reset();
};

// Creates the main window, then the settings dialog, then the builder, and
// wires them together. Nothing is shown.
Windows createWindows();

}  // namespace veltra::app

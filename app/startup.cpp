/*
 * Creates and wires the three windows and tears them down in a fixed order. The main window is
 * built first, then the settings dialog and the builder. Each dialog pointer is handed to the main
 * window, and the main window becomes the settings dialog's host. Windows destroys the dialogs
 * before the main window, whether from its destructor, reset or move assignment.
 */
#include "app/startup.h"

#include <QtGlobal>
#include <cstdio>

#include "app/main_window.h"
#include "settings/unit_settings_dialog.h"
#include "wsf/window/wsf_builder_dialog.h"

namespace veltra::app {

Windows::Windows() = default;
Windows::~Windows() { reset(); }
Windows::Windows(Windows&&) noexcept = default;
Windows& Windows::operator=(Windows&& other) noexcept {
  // The current windows are destroyed in that order before the other's are taken; the defaulted
  // move constructor needs no such step because its target starts empty.
  reset();
  mainWindow = std::move(other.mainWindow);
  settingsDialog = std::move(other.settingsDialog);
  builder = std::move(other.builder);
  return *this;
}

void Windows::reset() {
  // The main window owns the UDP client the dialog uses: drop the dialogs first.
  builder.reset();
  settingsDialog.reset();
  mainWindow.reset();
}

Windows createWindows() {
  Windows w;
  w.mainWindow = std::make_unique<MainWindow>();
  w.settingsDialog = std::make_unique<settings::UnitSettingsDialog>();
  w.builder = std::make_unique<wsf::WsfBuilderDialog>();
  w.mainWindow->setDialogs(w.settingsDialog.get(), w.builder.get());
  // The settings dialog uses the main window as its host, which holds the UDP client it sends
  // through.
  w.settingsDialog->setHost(w.mainWindow.get());
  w.settingsDialog->setBuilder(w.builder.get());
  return w;
}

}  // namespace veltra::app

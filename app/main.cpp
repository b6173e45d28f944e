#include <QApplication>

#include "app/instance_limiter.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "ui/display.h"
#include "ui/program_options.h"

#ifndef VELTRA_VERSION
#define VELTRA_VERSION "0"
#endif

namespace {

constexpr const char* kHelp =
    "Usage: veltra-setup [OPTION]...\n"
    "Opens the VELTRA UDP Remote Setup window: find units on the local network by\n"
    "broadcast, by address or by host name, read and write their network and mail\n"
    "settings, upload system (.bin) and web server (.wsf) files, and build web\n"
    "server files.\n"
    "One copy runs at a time: starting a second one brings the first one's window\n"
    "to the front.\n"
    "The window needs a display (X11 or Wayland); Qt's own options, such as\n"
    "-platform NAME, are accepted. The command-line tool veltra does the same\n"
    "from a shell.\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = veltra::ui::answerCommandLine(argc, argv, {"veltra-setup", VELTRA_VERSION, kHelp}))
    return *answered;
  if (!veltra::ui::haveDisplay("veltra-setup")) return 2;
  QApplication app(argc, argv);
  // Before any window exists: a second copy hands over to the first and ends.
  veltra::app::InstanceLimiter instanceLimiter(QCoreApplication::applicationFilePath());
  if (!instanceLimiter.claim()) return 0;
  veltra::app::Windows windows = veltra::app::createWindows();
  // The main window's caption is the application's display name too: on
  // Linux Qt appends that name to every title that does not already end with
  // it, and this title must show the product once.
  QApplication::setApplicationDisplayName(windows.mainWindow->windowTitle());
  windows.mainWindow->show();
  instanceLimiter.attach(windows.mainWindow.get());
  return QApplication::exec();
}

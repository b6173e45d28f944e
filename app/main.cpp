#include <QApplication>

#include "app/command_line.h"
#include "app/instance_limiter.h"
#include "app/main_window.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  if (const auto answered = veltra::app::answerCommandLine(argc, argv)) return *answered;
  if (!veltra::app::haveDisplay()) return 2;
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

#include <QApplication>

#include "app/UnitMain.h"
#include "app/command_line.h"
#include "app/instance_limiter.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  if (const auto answered = veltra::app::answer_command_line(argc, argv)) return *answered;
  if (!haveDisplay()) return 2;
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QString::fromLatin1(TForm1::kCaption));
  // Before any window exists: a second copy hands over to the first and ends.
  veltra::app::InstanceLimiter JvAppInstances1(QCoreApplication::applicationFilePath());
  if (!JvAppInstances1.claim()) return 0;
  Windows windows = createWindows();
  windows.form1->show();
  JvAppInstances1.attach(windows.form1.get());
  return QApplication::exec();
}

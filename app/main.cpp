#include <QApplication>

#include "app/UnitMain.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  if (!haveDisplay()) return 2;
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("VELTRA UDP Remote Setup"));
  Windows windows = createWindows();
  windows.form1->show();
  return QApplication::exec();
}

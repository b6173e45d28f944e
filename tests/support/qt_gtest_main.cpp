// One QApplication for a whole widget-test run, on the offscreen platform
// unless the caller chose another. Each run gets its own config location,
// data folder and working directory, so the windows' stored placement,
// "iphist.dat" and the audit log never touch the user's real ones.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/support/data_sandbox.h"
#include "tests/support/settings_sandbox.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir sandbox;
  if (!sandbox.isValid()) return 2;
  if (!sandboxUserSettings(QDir(sandbox.path()).filePath(QStringLiteral("config")))) return 2;
  if (!sandboxUserData(QDir(sandbox.path()).filePath(QStringLiteral("data")))) return 2;
  QDir::setCurrent(sandbox.path());
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// A gtest main for the tool's and the fleet library's tests: inside a
// QCoreApplication, as the tool itself runs, with a data folder of their own,
// so the audit log and the remembered inventory of a test run never touch the
// user's.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "tests/support/data_sandbox.h"

int main(int argc, char** argv) {
  QTemporaryDir sandbox;
  if (!sandbox.isValid() || !sandboxUserData(QDir(sandbox.path()).filePath(QStringLiteral("data")))) return 2;
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

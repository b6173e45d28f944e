#pragma once
// A benchmark runs the programs as an operator would, so it would otherwise
// move the user's window placement and fill the user's remembered inventory
// and audit log (a fleet upload records every unit it served). All of that
// goes into the run's own folder instead, which is also the current folder
// (the main window leaves its address history there). The programs a
// benchmark starts inherit the same folders.
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include "tests/support/data_sandbox.h"
#include "tests/support/settings_sandbox.h"

namespace bench {

// Before the application object is made: windows draw offscreen unless a
// platform was asked for. False when the folder or a part of it is missing.
inline bool sandboxRun(const QTemporaryDir& folder) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const QDir dir(folder.path());
  return folder.isValid() && sandboxUserSettings(dir.filePath(QStringLiteral("config"))) &&
         sandboxUserData(dir.filePath(QStringLiteral("data"))) && QDir::setCurrent(folder.path());
}

}  // namespace bench

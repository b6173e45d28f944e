#include "tests/support/data_sandbox.h"

#include <QFile>

bool sandboxUserData(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  // The programs' own variable names the folder on every platform; the XDG
  // one covers anything that asks Qt for the generic data folder.
  return qputenv("VELTRA_DATA_DIR", path) && qputenv("XDG_DATA_HOME", path);
}

#include <QFile>

#include "tests/support/settings_sandbox.h"

// Settings live in files under the config home: point it into the run's folder.
bool sandboxUserSettings(const QString& folder) { return qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder)); }

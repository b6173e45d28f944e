#include "app/runtime_folder.h"

#include <QStandardPaths>

namespace veltra::app {

// The user's local application data folder: per user, whatever TEMP and TMP say.
QString perUserRuntimeFolder() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }

}  // namespace veltra::app

#include "fleet/audit/data_folder.h"

#include <QDir>
#include <QStandardPaths>

namespace veltra::fleet {

QString data_folder() {
  const QString chosen = qEnvironmentVariable("VELTRA_DATA_DIR");
  if (!chosen.isEmpty()) return QDir::cleanPath(chosen);
  // The generic folder, not the per-program one: veltra and veltra-setup
  // must write the one audit log.
  return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/veltra"));
}

QString data_file(const QString& name) { return data_folder() + QLatin1Char('/') + name; }

}  // namespace veltra::fleet

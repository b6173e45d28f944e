#include "fleet/run/writable_path.h"

#include <QFileInfo>
#include <QSaveFile>

namespace veltra::fleet {

Result<void> check_writable(const std::string& path, const std::string& what) {
  const QString name = QString::fromStdString(path);
  if (QFileInfo(name).isDir()) return fail("cannot write " + what + " " + path + ": it is a folder");
  // Opening makes a scratch file beside the path, which cancelling removes:
  // the folder takes new files, and what stands at the path is left alone.
  QSaveFile file(name);
  if (!file.open(QIODevice::WriteOnly))
    return fail("cannot write " + what + " " + path + ": " + file.errorString().toStdString());
  file.cancelWriting();
  file.commit();
  return {};
}

}  // namespace veltra::fleet

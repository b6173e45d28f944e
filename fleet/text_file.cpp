#include "fleet/text_file.h"

#include <QFile>

namespace veltra::fleet {

Result<std::string> read_text_file(const std::string& path, std::size_t bound) {
  // Qt takes the name as the system spells it on both platforms (UTF-16 on
  // Windows), so names outside the ANSI code page open too.
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return fail("cannot read " + path);
  const QByteArray bytes = file.read(static_cast<qint64>(bound) + 1);
  if (file.error() != QFileDevice::NoError) return fail("cannot read " + path);
  if (static_cast<std::size_t>(bytes.size()) > bound)
    return fail(path + ": larger than " + std::to_string(bound >> 20) + " MiB, not a file of settings");
  return bytes.toStdString();
}

}  // namespace veltra::fleet

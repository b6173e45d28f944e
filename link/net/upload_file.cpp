#include "link/net/upload_file.h"

#include <QFile>
#include <QFileInfo>

namespace veltra::net {
namespace {

Failure<FileProblem> problem(FileProblem::Kind kind, const QString& path, const std::string& what) {
  return fail(FileProblem{kind, "Cannot send the file \"" + path.toStdString() + "\": " + what});
}

}  // namespace

Result<link::Bytes, FileProblem> read_upload_file(const QString& path, const link::UploadKind& kind,
                                                  const std::function<void()>& before_read) {
  const QFileInfo info(path);
  if (path.isEmpty() || !info.exists()) return problem(FileProblem::Kind::Missing, path, "it does not exist.");
  if (info.isDir()) return problem(FileProblem::Kind::CannotOpen, path, "it is a folder, not a file.");
  // A pipe or a device has no size to announce: it reads as empty (a pipe,
  // /dev/null) or without end (/dev/zero), and the unit would be sent
  // nothing, or a prefix, as a whole file.
  if (!info.isFile()) return problem(FileProblem::Kind::NotRegular, path, "it is not a regular file.");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return problem(FileProblem::Kind::CannotOpen, path,
                   "it cannot be opened (" + file.errorString().toStdString() + ").");
  // What was opened, rather than what was looked at before.
  if (file.isSequential()) return problem(FileProblem::Kind::NotRegular, path, "it is not a regular file.");
  const qint64 size = file.size();
  if (size < 0 || static_cast<std::uint64_t>(size) > kind.max_size) {
    return problem(FileProblem::Kind::OutsideLimit, path,
                   "it has " + std::to_string(size) + " bytes; a " + std::string(kind.name) + " must have " +
                       std::string(kind.limit_text) + ".");
  }
  if (before_read) before_read();
  link::Bytes bytes(static_cast<std::size_t>(size));
  qint64 got = 0;
  while (got < size) {
    const qint64 n = file.read(reinterpret_cast<char*>(bytes.data()) + got, size - got);
    if (n <= 0) break;
    got += n;
  }
  if (got != size) {
    return problem(FileProblem::Kind::ShortRead, path,
                   "only " + std::to_string(got) + " of its " + std::to_string(size) + " bytes could be read.");
  }
  return bytes;
}

}  // namespace veltra::net

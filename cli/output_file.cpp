/*
 * Sends an output option's bytes to standard output, standard error, an in-place write or a
 * whole-file replacement, by the kind output_kind reports for the path. "-" is decided here and
 * every other path goes to the platform's file_output_kind. Only the Replaced kind reaches
 * replace_file, which goes through a QSaveFile.
 */
#include "cli/output_file.h"

#include <QSaveFile>

namespace veltra::cli {
namespace {

Result<void> replace_file(const std::string& path, QByteArrayView bytes, bool owner_only) {
  // QSaveFile writes beside the target and renames only on commit().
  QSaveFile file(QString::fromStdString(path));
  const auto failed = [&] { return fail("cannot write " + path + ": " + file.errorString().toStdString()); };
  if (!file.open(QIODevice::WriteOnly)) return failed();
  if (owner_only && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) return failed();
  // A short write counts as a failure too; without commit() the QSaveFile drops its temporary
  // file, so the target stays as it was.
  if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.commit()) return failed();
  return {};
}

}  // namespace

OutputKind output_kind(const std::string& path) {
  return path == "-" ? OutputKind::StandardOutput : file_output_kind(path);
}

Result<void> write_output(const std::string& path, QByteArrayView bytes, Console& console, bool owner_only) {
  const std::string text(bytes.data(), static_cast<std::size_t>(bytes.size()));
  switch (output_kind(path)) {
    case OutputKind::StandardOutput:
      // A failed write is the console's to report, as for every other line.
      console.out_raw(text);
      return {};
    case OutputKind::StandardError: console.err_raw(text); return {};
    case OutputKind::Directory: return fail("cannot write " + path + ": it is a directory");
    case OutputKind::InPlace:
      if (auto written = write_in_place(path, text); !written)
        return fail("cannot write " + path + ": " + written.error());
      return {};
    case OutputKind::Replaced: break;
  }
  return replace_file(path, bytes, owner_only);
}

}  // namespace veltra::cli

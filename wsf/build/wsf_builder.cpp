/*
 * Turns a list of paths into a .wsf file. listed_files picks the member lines, and plan_wsf checks
 * each name and file, measures it and builds the header from names and sizes. write_wsf and
 * build_wsf then send the header, and each file read again through the caller's buffer, to a
 * QSaveFile or to memory. They fail if a file's size no longer matches its planned size. Every
 * failure comes back as an English message that quotes the path involved.
 */
#include "wsf/build/wsf_builder.h"

#include <algorithm>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include "link/core/log_text.h"

namespace veltra::wsf {
namespace {

// Quoting keeps leading or trailing spaces in a path visible, and listed lines are not trimmed.
QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// Opens a member for reading, or says why it cannot be one.
QString open_member(QFile& file) {
  const QString path = file.fileName();
  const QFileInfo info(path);
  // Checked in this order so that a missing path, a folder and other non-files each get their own
  // message before opening is tried.
  if (!info.exists()) return QStringLiteral("The file %1 does not exist.").arg(quoted(path));
  if (info.isDir()) return QStringLiteral("%1 is a folder, not a file.").arg(quoted(path));
  if (!info.isFile()) return QStringLiteral("%1 is not a regular file.").arg(quoted(path));
  if (!file.open(QIODevice::ReadOnly))
    return QStringLiteral("Cannot open %1: %2").arg(quoted(path), file.errorString());
  // A sequential device may open, but it has no fixed size to measure, so it is refused like the
  // other non-regular files.
  if (file.isSequential()) return QStringLiteral("%1 is not a regular file.").arg(quoted(path));
  // An empty string means the file is open for reading; callers test isEmpty.
  return {};
}

}  // namespace

QString member_name(const QString& line) {
  // lastIndexOf gives -1 for an absent separator, so max picks the later of the two, and with
  // neither, mid(0) returns the whole line; for "C:\web/index.htm" cut is 6, giving "index.htm".
  const qsizetype cut = std::max(line.lastIndexOf(QLatin1Char('\\')), line.lastIndexOf(QLatin1Char('/')));
  return line.mid(cut + 1);
}

QString member_name_text(std::string_view bytes) {
  QString out;
  for (std::size_t at = 0; at < bytes.size();) {
    // The shortest run of bytes from here that reads as text on its own.
    std::size_t taken = 0;
    // Runs of one to four bytes are tried, shortest first, each with a fresh stateless decoder so
    // a failed try leaves nothing behind.
    for (std::size_t n = 1; n <= 4 && at + n <= bytes.size() && taken == 0; ++n) {
      QStringDecoder decoder(QStringDecoder::System, QStringDecoder::Flag::Stateless);
      const QString part = decoder(QByteArrayView(bytes.data() + at, static_cast<qsizetype>(n)));
      // A run that errs, decodes to nothing or yields a replacement character is not taken, so the
      // start of a multibyte character waits for its following bytes.
      if (!decoder.hasError() && !part.isEmpty() && !part.contains(QChar::ReplacementCharacter)) {
        out += part;
        taken = n;
      }
    }
    // No run up to four bytes decoded, so this one byte is shown escaped and decoding resumes
    // after it.
    if (taken == 0) {
      out += QString::fromStdString(link::escaped_byte(static_cast<unsigned char>(bytes[at])));
      taken = 1;
    }
    at += taken;
  }
  return out;
}

QStringList listed_files(const QString& list_text) {
  QStringList files;
  for (const QString& line : list_text.split(QLatin1Char('\n')))
    if (!line.trimmed().isEmpty()) files.append(line);
  return files;
}

Result<BuildPlan, QString> plan_wsf(const QStringList& paths) {
  BuildPlan plan;
  std::vector<MemberSize> sizes;
  for (const QString& path : paths) {
    const QString name = member_name(path);
    // Converting the bytes back and comparing catches characters the local 8-bit encoding cannot
    // hold.
    const QByteArray bytes = name.toLocal8Bit();
    if (QString::fromLocal8Bit(bytes) != name)
      return fail(QStringLiteral("The name of %1 cannot be written as 8-bit text.").arg(quoted(path)));
    QFile file(path);
    // The file is opened only to prove it readable and to measure it; it closes at the end of this
    // iteration and is opened again when written.
    if (QString why = open_member(file); !why.isEmpty()) return fail(why);
    const qint64 size = file.size();
    plan.files.push_back({path, size});
    sizes.push_back({bytes.toStdString(), static_cast<std::uint64_t>(size)});
  }
  auto header = build_header(sizes);
  // The container's English reason is read as local 8-bit, like the names it may quote.
  if (!header) return fail(QString::fromLocal8Bit(header.error().reason.c_str()));
  plan.header = std::move(*header);
  return plan;
}

namespace {

// The header and then each file's bytes, read again through buffer, into out.
Result<void, QString> write_members(QIODevice& out, const QString& output_name, const BuildPlan& plan,
                                    QByteArray& buffer) {
  const auto write_failed = [&] {
    return fail(QStringLiteral("Cannot write %1: %2").arg(quoted(output_name), out.errorString()));
  };

  const auto header_bytes = static_cast<qint64>(plan.header.size());
  if (out.write(reinterpret_cast<const char*>(plan.header.data()), header_bytes) != header_bytes) return write_failed();

  for (const PlannedFile& planned : plan.files) {
    // A member is read in one piece, so it must fit the buffer; build_header already refuses
    // members above kBufferBytes.
    if (planned.size > buffer.size())
      return fail(QStringLiteral("%1 does not fit the %2-byte buffer.").arg(quoted(planned.path)).arg(buffer.size()));
    QFile in(planned.path);
    if (QString why = open_member(in); !why.isEmpty()) return fail(why);
    // The header already holds the measured size: the copy must match it.
    const qint64 got = in.read(buffer.data(), planned.size);
    if (got < 0) return fail(QStringLiteral("Cannot read %1: %2").arg(quoted(planned.path), in.errorString()));
    char extra = 0;
    // A short read means the file shrank, and a further byte means it grew; either way the
    // header's sizes and offsets no longer fit its bytes.
    if (got != planned.size || in.read(&extra, 1) != 0)
      return fail(QStringLiteral("%1 changed while the web server file was made: it had %2 bytes and now has %3.")
                      .arg(quoted(planned.path))
                      .arg(planned.size)
                      .arg(QFileInfo(planned.path).size()));
    if (out.write(buffer.constData(), got) != got) return write_failed();
  }
  return {};
}

}  // namespace

Result<void, QString> write_wsf(const QString& output_path, const BuildPlan& plan, QByteArray& buffer) {
  // QSaveFile writes beside the target and renames only on commit(); leaving
  // this function early discards the partial output.
  QSaveFile out(output_path);
  if (!out.open(QIODevice::WriteOnly))
    return fail(QStringLiteral("Cannot create %1: %2").arg(quoted(output_path), out.errorString()));
  if (auto written = write_members(out, output_path, plan, buffer); !written) return written;
  if (!out.commit()) return fail(QStringLiteral("Cannot write %1: %2").arg(quoted(output_path), out.errorString()));
  return {};
}

Result<QByteArray, QString> build_wsf(const BuildPlan& plan, QByteArray& buffer) {
  QByteArray bytes;
  QBuffer out(&bytes);
  out.open(QIODevice::WriteOnly);
  // A fixed phrase stands where write error messages would name the output path.
  if (auto written = write_members(out, QStringLiteral("the web server file"), plan, buffer); !written)
    return fail(written.error());
  return bytes;
}

}  // namespace veltra::wsf

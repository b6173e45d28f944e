#pragma once
// Turning a list of file paths into a .wsf file on disk. Member names are the
// text after the last "\" or "/" of each path, stored as local 8-bit bytes
// (the system's ANSI code page on Windows, UTF-8 elsewhere).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string_view>
#include <vector>

#include "wsf/format/container.h"

namespace veltra::wsf {

// The text after the last "\" or "/" of a line; the whole line if it has neither.
QString memberName(const QString& line);

// A member's name bytes as text, read the way planWsf writes names (local
// 8-bit); a byte that does not read so (a name made on another system) is
// shown as \xNN.
QString memberNameText(std::string_view bytes);

// The lines of the file list that name members: every line but blank ones,
// untrimmed and in order.
QStringList listedFiles(const QString& listText);

struct PlannedFile {
  QString path;
  qint64 size = 0;  // as measured when the header was made
};

struct BuildPlan {
  std::vector<PlannedFile> files;
  Bytes header;  // lead byte, entries, end byte
};

// Measures every file and makes the header, or says why the files cannot
// become a .wsf: a path that is not a readable regular file, a name that
// cannot be held as 8-bit text, anything the container cannot hold.
Result<BuildPlan, QString> planWsf(const QStringList& paths);

// Writes the header and then each file's bytes, read again through buffer
// (at least kBufferBytes long). The output replaces outputPath only once it
// is complete; on any failure, including a file whose size changed since it
// was measured, nothing at outputPath changes.
Result<void, QString> writeWsf(const QString& outputPath, const BuildPlan& plan, QByteArray& buffer);

// The same bytes in memory, for an output that is not a file to replace (a
// container is at most some 16 MiB).
Result<QByteArray, QString> buildWsf(const BuildPlan& plan, QByteArray& buffer);

}  // namespace veltra::wsf

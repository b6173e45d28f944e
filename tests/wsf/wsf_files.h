/*
 * Provides each builder test with its own temporary folder, plus helpers to create files with
 * given bytes, read them back, list the folder and parse a written container. The folder is
 * removed when the object is destroyed.
 */
#pragma once
// A scratch folder for builder tests, with small helpers to make and read files.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "wsf/format/container.h"

class WsfFiles {
 public:
  QString path(const QString& relative) const { return dir_.filePath(relative); }

  // Creates missing parent folders first. Returns the full path, or an empty string if opening or
  // writing the whole content fails.
  QString make(const QString& relative, const QByteArray& content) {
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).path());
    QFile f(full);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) return {};
    return full;
  }
  // Returns an empty array when the file cannot be opened.
  static QByteArray read(const QString& full) {
    QFile f(full);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Everything in the folder, temporary files of a failed save included.
  QStringList entries() const {
    return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }

  static veltra::wsf::ReadResult readWsf(const QString& full) {
    const QByteArray b = read(full);
    return veltra::wsf::read_container(
        std::span(reinterpret_cast<const std::uint8_t*>(b.constData()), static_cast<std::size_t>(b.size())));
  }
  // Byte i is seed + 7i + i/256, cut to a char. With seed 5, byte 256 is 5 + 1792 + 1 = 1798,
  // stored as 6. The i/256 term shifts each 256-byte block, so the pattern does not repeat every
  // 256 bytes.
  static QByteArray pattern(qsizetype size, char seed) {
    QByteArray out(size, '\0');
    for (qsizetype i = 0; i < size; ++i) out[i] = static_cast<char>(seed + i * 7 + (i >> 8));
    return out;
  }

 private:
  QTemporaryDir dir_;
};

inline QByteArray asQt(const veltra::wsf::Bytes& b) {
  return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

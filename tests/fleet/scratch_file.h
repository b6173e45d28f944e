#pragma once
// A file of given bytes in a test's own folder, by the path the readers take.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <string>

namespace veltra::fleet {

inline std::string scratch_file(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
  QFile f(dir.filePath(QString::fromLatin1(name)));
  EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
  return f.fileName().toStdString();
}

}  // namespace veltra::fleet

#pragma once
// A file the operator named in the window, as the fleet library opens it
// (the system's own spelling: UTF-16 on Windows, UTF-8 bytes elsewhere) and
// names it in its messages (with the platform's separators).
#include <QDir>
#include <QString>
#include <filesystem>

#include "fleet/input/input_file.h"

namespace veltra::fleet_window {

inline fleet::InputPath inputPath(const QString& path) {
  return {std::filesystem::path(path.toStdU16String()), QDir::toNativeSeparators(path).toStdString()};
}

}  // namespace veltra::fleet_window

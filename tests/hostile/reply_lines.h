#pragma once
// The client-log lines that replies wrote: the socket's own status lines
// (empty address and port columns) left out.
#include <QStringList>

#include "app/main_window.h"

namespace hostile_test {

inline QStringList replyLines(const veltra::app::MainWindow& form) {
  QStringList out;
  for (const QString& line : form.logLines())
    if (!line.section(QLatin1Char('\t'), 1, 1).isEmpty()) out << line;
  return out;
}

}  // namespace hostile_test

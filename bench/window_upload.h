#pragma once
// One upload through the settings dialog's own buttons, as the operator
// starts it: the file is chosen through the preset file dialog, the send
// button pressed, and the one message box it shows read back.
#include <QElapsedTimer>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <cstdio>
#include <functional>

#include "settings/unit_settings_dialog.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"

namespace bench {

// Lets the window work until done() holds or limitMs passed; whether it holds.
inline bool waitFor(const std::function<bool()>& done, int limitMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < limitMs) QTest::qWait(5);
  return done();
}

// The milliseconds from the press to the outcome, or -1 when the dialog did
// not say the file went through.
inline double uploadThroughWindow(veltra::settings::UnitSettingsDialog& dialog, const char* openButton,
                                  const char* sendButton, const QString& path) {
  using namespace veltra;
  ui::testing::presetNextFileAnswer({path});
  dialog.findChild<QPushButton*>(QString::fromLatin1(openButton))->click();
  QElapsedTimer clock;
  clock.start();
  dialog.findChild<QPushButton*>(QString::fromLatin1(sendButton))->click();
  const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  const auto boxes = ui::testing::takeShownBoxes();
  if (boxes.size() != 1 || boxes[0].text != QStringLiteral("File successfully transmited.")) {
    std::printf("  window upload failed: %s\n", boxes.empty() ? "(no message)" : qPrintable(boxes[0].text));
    return -1;
  }
  return elapsed;
}

}  // namespace bench

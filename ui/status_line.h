#pragma once
// A window's status line: a label whose text a screen reader can read and
// hears change. Qt gives a plain label a name and no text interface, so a
// summary shown there would never be spoken; this one stands as a status
// bar, named by what it shows, with its text readable character by
// character, and tells assistive technology each time the text changes.
#include <QLabel>

namespace veltra::ui {

class StatusLine : public QLabel {
  Q_OBJECT
 public:
  explicit StatusLine(QWidget* parent = nullptr);

  // Shows the text and announces it.
  void showMessage(const QString& text);
};

}  // namespace veltra::ui

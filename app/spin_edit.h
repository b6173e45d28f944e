#pragma once
// A spin edit whose value is read from its text as typed: text that is not a
// whole number reads as the minimum; the range is enforced on focus loss.
#include <QSpinBox>

class SpinEdit : public QSpinBox {
  Q_OBJECT
 public:
  using QSpinBox::QSpinBox;
  int Value() const {
    bool ok = false;
    const int v = cleanText().toInt(&ok);
    return ok ? v : minimum();
  }
};

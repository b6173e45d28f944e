#pragma once
// A spin box whose value is read from its text as typed: text that is not a
// whole number reads as the minimum; the range is enforced on focus loss.
#include <QSpinBox>

namespace veltra::app {

class TypedSpinBox : public QSpinBox {
  Q_OBJECT
 public:
  using QSpinBox::QSpinBox;
  int typedValue() const {
    bool ok = false;
    const int v = cleanText().toInt(&ok);
    return ok ? v : minimum();
  }
};

}  // namespace veltra::app

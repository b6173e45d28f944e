#include "ui/guarded.h"

#include <QString>
#include <exception>

#include "ui/message_box.h"

namespace veltra::ui {

void guarded(QWidget* parent, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    showError(parent, QString::fromLocal8Bit(e.what()));
  }
}

}  // namespace veltra::ui

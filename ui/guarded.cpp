#include "ui/guarded.h"

#include <QString>
#include <exception>

#include "ui/message_box.h"

namespace veltra::ui {

void guarded(QWidget* parent, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    // Error texts are UTF-8 wherever they are made (Qt's texts, the system's
    // words through system_error.h), not the system's 8-bit code page.
    showError(parent, QString::fromUtf8(e.what()));
  }
}

}  // namespace veltra::ui

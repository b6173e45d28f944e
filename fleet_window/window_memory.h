#pragma once
// Keeps the fleet window's place, size, show state and column widths (and the
// column it was sorted by) from one run to the next, under the same user
// settings as the main window (QSettings("Ostrel", "MIRELL")), group "Fleet";
// and what the operator last chose in its fields (ranges, host list, "Every
// adapter", timeout, resends, canary, failure limit), so the next start asks
// the same fleet the same way. A place that lies on no screen any more, or
// is larger than the screen, is moved and shrunk onto it.
#include <QList>

class QHeaderView;
class QWidget;

namespace veltra::fleet_window {

class WindowMemory {
 public:
  // Edits, check boxes and spin boxes, each remembered by its role name.
  explicit WindowMemory(QList<QWidget*> fields = {}) : fields_(std::move(fields)) {}

  // The fields, before the window is on screen.
  void restoreFields();
  // At the first showing only, before the window is on screen.
  void restoreAtFirstShow(QWidget& window, QHeaderView& columns);
  // When the window closes, and from its destructor in case it never closed.
  void save(const QWidget& window, const QHeaderView& columns);

 private:
  QList<QWidget*> fields_;
  bool shown_ = false;
};

}  // namespace veltra::fleet_window

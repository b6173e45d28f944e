#pragma once
// Keeps the fleet window's place, size, show state and column widths (and the
// column it was sorted by) from one run to the next, under the same user
// settings as the main window (QSettings("Ostrel", "MIRELL")), group "Fleet".
// A place that lies on no screen any more is moved onto one.
class QHeaderView;
class QWidget;

namespace veltra::fleet_window {

class WindowMemory {
 public:
  // At the first showing only, before the window is on screen.
  void restoreAtFirstShow(QWidget& window, QHeaderView& columns);
  // When the window closes, and from its destructor in case it never closed.
  void save(const QWidget& window, const QHeaderView& columns);

 private:
  bool shown_ = false;
};

}  // namespace veltra::fleet_window

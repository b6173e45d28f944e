#pragma once
// Keeps the main window's place from one run to the next: its show state,
// the position of its normal rectangle and the screen's logical DPI at saving,
// under QSettings("Ostrel", "MIRELL"), group "Form1" (the current user's
// registry on Windows, the user's config directory elsewhere). The window's
// size always stays as designed.
#include <QList>
#include <QPoint>
#include <QRect>
#include <optional>

class QWidget;

namespace veltra::app {

enum class ShowState { Normal = 1, Minimized = 2, Maximized = 3 };

struct Placement {
  ShowState state = ShowState::Normal;
  QRect normal;  // the normal rectangle, frame included, in screen coordinates
  int dpi = 0;   // logical dots per inch of the screen when it was saved
};

std::optional<Placement> loadPlacement();
void savePlacement(const Placement& placement);

// Where a window of `size` opens: the stored position when one is stored, was
// saved at `currentDpi` and the rectangle lies on one of `screens`; nothing
// (keep the centred place) otherwise.
std::optional<QPoint> restoredPosition(const std::optional<Placement>& stored, int currentDpi,
                                       const QList<QRect>& screens, QSize size);

class PlacementStore {
 public:
  // At every showing; acts at the first one only, before the window's own
  // show handler: positions the window (stored place or centred) and applies
  // the stored show state.
  void restoreAtFirstShow(QWidget& window);
  // When the window closes, and from its destructor in case it never closed:
  // stores the placement if the window was shown in this run.
  void saveAtClose(const QWidget& window);
  void saveAtDestruction(const QWidget& window);

 private:
  bool shown_ = false;
  bool saved_ = false;
};

}  // namespace veltra::app

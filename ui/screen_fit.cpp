/*
 * Keeps windows within their screen's free area. The fit resizes first, then moves, using the
 * frame size, which includes the decoration; keepOnScreen reapplies it through a Show event
 * filter.
 */
#include "ui/screen_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace veltra::ui {
namespace {

QScreen* screenOf(const QWidget& window) {
  // Prefers the screen under the frame's centre, then the window's own, then the primary; with
  // none, there is no fit.
  if (QScreen* at = QGuiApplication::screenAt(window.frameGeometry().center())) return at;
  if (QScreen* own = window.screen()) return own;
  return QGuiApplication::primaryScreen();
}

class FitWhenShown : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    // False lets the Show event go on; the filter is a child of the window, so it goes when the
    // window does.
    if (event->type() == QEvent::Show && watched->isWidgetType()) fitOnScreen(*static_cast<QWidget*>(watched));
    return false;
  }
};

}  // namespace

void fitOnScreen(QWidget& window) {
  const QScreen* screen = screenOf(window);
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  const QRect frame = window.frameGeometry();
  // The difference between the frame and the client area, such as the title bar and borders, which
  // the window's size leaves out.
  const QSize decoration = frame.size() - window.geometry().size();
  // The minimum size wins over the screen: a window that cannot shrink enough stays larger than
  // the free area.
  const QSize size = window.size().boundedTo(room.size() - decoration).expandedTo(window.minimumSize());
  if (size != window.size()) window.resize(size);
  const QSize outer = size + decoration;
  // Left and top edges win where the window cannot fit whole: its title bar and first controls stay reachable.
  const int x = std::max(room.left(), std::min(frame.left(), room.right() + 1 - outer.width()));
  const int y = std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - outer.height()));
  if (QPoint(x, y) != frame.topLeft()) window.move(x, y);
}

void keepOnScreen(QWidget& window) { window.installEventFilter(new FitWhenShown(&window)); }

}  // namespace veltra::ui

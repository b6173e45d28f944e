#include "ui/side_scroll_area.h"

#include <QEvent>
#include <QScrollBar>

namespace veltra::ui {

SideScrollArea::SideScrollArea(QWidget* parent) : QScrollArea(parent) {
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

bool SideScrollArea::needsBar() const { return widget() && widget()->minimumSizeHint().width() > viewport()->width(); }

int SideScrollArea::rowsHeight() const {
  const int rows = widget() ? widget()->sizeHint().height() : 0;
  return rows + 2 * frameWidth() + (needsBar() ? horizontalScrollBar()->sizeHint().height() : 0);
}

QSize SideScrollArea::sizeHint() const {
  const int width = widget() ? widget()->sizeHint().width() : 0;
  return {width + 2 * frameWidth(), rowsHeight()};
}

QSize SideScrollArea::minimumSizeHint() const {
  // Room for a few controls; the rest is a scroll away.
  return {fontMetrics().averageCharWidth() * 24, rowsHeight()};
}

void SideScrollArea::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  if (needsBar() == barShown_) return;
  barShown_ = needsBar();
  updateGeometry();  // as tall again as the rows and, now or no more, the bar
}

bool SideScrollArea::eventFilter(QObject* watched, QEvent* event) {
  // The rows' needs change with their captions (counts, fonts): the area follows.
  if (watched == widget() && event->type() == QEvent::LayoutRequest) {
    barShown_ = needsBar();
    updateGeometry();
  }
  return QScrollArea::eventFilter(watched, event);
}

}  // namespace veltra::ui

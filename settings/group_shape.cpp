#include "settings/group_shape.h"

#include <QPainter>

namespace veltra::settings {

GroupShape::GroupShape(QWidget* parent) : QWidget(parent) {
  // Only a backdrop: clicks go to whatever lies on top of it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GroupShape::setFill(const QColor& fill) {
  fill_ = fill;
  update();
}

void GroupShape::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setBrush(fill_);
  p.setPen(QPen(Qt::black, 1, Qt::DotLine));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace veltra::settings

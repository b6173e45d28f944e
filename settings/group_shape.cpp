#include "settings/group_shape.h"

#include <QPainter>

GroupShape::GroupShape(const QColor& fill, QWidget* parent) : QWidget(parent), fill_(fill) {
  // Only a backdrop: clicks go to whatever lies on top of it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GroupShape::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setBrush(fill_);
  p.setPen(QPen(Qt::black, 1, Qt::DotLine));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

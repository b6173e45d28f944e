#pragma once
// Placing a window's controls: each gets its object name (tests find controls
// by it) and its designed geometry.
#include <QPushButton>
#include <QRect>
#include <QString>

namespace veltra::ui {

template <class W>
W* named(W* widget, const char* name, QRect geometry) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(geometry);
  return widget;
}

// A push button that is never a dialog's default: Enter presses nothing.
inline QPushButton* button(QWidget* parent, const char* name, const QString& text, QRect geometry) {
  auto* b = named(new QPushButton(text, parent), name, geometry);
  b->setAutoDefault(false);
  b->setDefault(false);
  return b;
}

}  // namespace veltra::ui

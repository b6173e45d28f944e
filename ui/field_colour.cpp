/*
 * Sets and reads a field's Base palette role, the background Qt paints input fields with; every
 * other palette role is kept as it was.
 */
#include "ui/field_colour.h"

#include <QPalette>
#include <QWidget>

namespace veltra::ui {

void setFieldColour(QWidget* field, const QColor& colour) {
  QPalette p = field->palette();
  p.setColor(QPalette::Base, colour);
  field->setPalette(p);
}

QColor fieldColour(const QWidget* field) { return field->palette().color(QPalette::Base); }

}  // namespace veltra::ui

#pragma once
// An input field in error turns red; it turns white when its action starts anew.
#include <QColor>

class QWidget;

namespace veltra::ui {

void setFieldColour(QWidget* field, const QColor& colour);
QColor fieldColour(const QWidget* field);

}  // namespace veltra::ui

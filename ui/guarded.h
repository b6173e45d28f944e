#pragma once
// Runs a window handler the way the platform does: an error that the handler
// does not catch ends it, and its text (UTF-8) goes to the standard error box.
#include <functional>

class QWidget;

namespace veltra::ui {

void guarded(QWidget* parent, const std::function<void()>& handler);

}  // namespace veltra::ui

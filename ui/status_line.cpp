/*
 * Makes a status label readable to screen readers. A factory, installed once per process by the
 * first StatusLine, wraps each StatusLine in an accessible object with the StatusBar role and a
 * read-only text interface over the label's current text. showMessage announces each change.
 */
#include "ui/status_line.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace veltra::ui {
namespace {

class StatusLineAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  // The StatusBar role is what assistive tools announce.
  explicit StatusLineAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StatusBar) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    // Only the text interface is served here; every other interface is left to the widget base.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text t) const override {
    // The name is what the line says now; a reader that asks what it is hears "Status".
    if (t == QAccessible::Name || t == QAccessible::Value) return shown();
    if (t == QAccessible::Description) return QStringLiteral("Status");
    return QAccessibleWidget::text(t);
  }

  // QAccessibleTextInterface: the text, read-only, nothing selected.
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  // The text cannot be edited or selected through accessibility: no selections, cursor at 0, and
  // the setters do nothing.
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  // Offsets refer to the current text: start 2, end 5 gives the three characters from offset 2.
  QString text(int start, int end) const override { return shown().mid(start, end - start); }
  int characterCount() const override { return static_cast<int>(shown().size()); }
  // No character geometry is given: an empty rectangle, and -1 for any point.
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  // One run over the whole text, without attributes.
  QString attributes(int offset, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    (void)offset;
    return {};
  }

 private:
  // The cast holds because the factory wraps only StatusLine objects, and StatusLine is a QLabel.
  QString shown() const { return static_cast<const QLabel*>(widget())->text(); }
};

QAccessibleInterface* statusLineFactory(const QString& className, QObject* object) {
  // Matched by class name, so subclasses of StatusLine do not get this wrapper.
  if (className == QLatin1String(StatusLine::staticMetaObject.className()) && object && object->isWidgetType())
    return new StatusLineAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

}  // namespace

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
  // The function-local static runs the install once, however many status lines are made.
  static const bool installed = [] {
    QAccessible::installFactory(statusLineFactory);
    return true;
  }();
  (void)installed;
  setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void StatusLine::showMessage(const QString& text) {
  const QString before = QLabel::text();
  setText(text);
  // Setting the same text again sends no events, so a reader does not repeat it.
  if (text == before) return;
  // The whole text is reported as replaced from offset 0; NameChanged follows because the
  // accessible name is the shown text.
  QAccessibleTextUpdateEvent update(this, 0, before, text);
  QAccessible::updateAccessibility(&update);
  QAccessibleEvent named(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&named);
}

}  // namespace veltra::ui

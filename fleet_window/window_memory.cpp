#include "fleet_window/window_memory.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QWidget>

#include "ui/screen_fit.h"

namespace veltra::fleet_window {
namespace {

const QString kGroup = QStringLiteral("Fleet");
const QString kFields = QStringLiteral("Fields");
const QString kGeometry = QStringLiteral("Geometry");
const QString kColumns = QStringLiteral("Columns");

QSettings storage() { return QSettings(QStringLiteral("Ostrel"), QStringLiteral("MIRELL")); }

QVariant valueOf(const QWidget* field) {
  if (const auto* edit = qobject_cast<const QLineEdit*>(field)) return edit->text();
  if (const auto* box = qobject_cast<const QAbstractButton*>(field)) return box->isChecked();
  if (const auto* spin = qobject_cast<const QSpinBox*>(field)) return spin->value();
  return {};
}

// The stored text (the settings file keeps every value as text) read back
// for the field's kind; one that does not read as such (another version, a
// hand edit) leaves the field as designed.
void restore(QWidget* field, const QVariant& value) {
  if (!value.isValid()) return;
  const QString text = value.toString();
  if (auto* edit = qobject_cast<QLineEdit*>(field)) {
    edit->setText(text);
  } else if (auto* box = qobject_cast<QAbstractButton*>(field)) {
    if (text == QLatin1String("true") || text == QLatin1String("false")) box->setChecked(text == QLatin1String("true"));
  } else if (auto* spin = qobject_cast<QSpinBox*>(field)) {
    bool number = false;
    const int n = text.toInt(&number);
    if (number && n >= spin->minimum() && n <= spin->maximum()) spin->setValue(n);
  }
}

}  // namespace

void WindowMemory::restoreFields() {
  QSettings s = storage();
  s.beginGroup(kGroup);
  s.beginGroup(kFields);
  for (QWidget* field : fields_) restore(field, s.value(field->objectName()));
}

void WindowMemory::restoreAtFirstShow(QWidget& window, QHeaderView& columns) {
  if (shown_) return;
  shown_ = true;
  QSettings s = storage();
  s.beginGroup(kGroup);
  // Both refuse what they cannot read (another version's columns, a damaged
  // value) and leave the designed layout in place.
  window.restoreGeometry(s.value(kGeometry).toByteArray());
  columns.restoreState(s.value(kColumns).toByteArray());
  ui::fitOnScreen(window);
}

void WindowMemory::save(const QWidget& window, const QHeaderView& columns) {
  if (!shown_) return;
  QSettings s = storage();
  s.beginGroup(kGroup);
  s.setValue(kGeometry, window.saveGeometry());
  s.setValue(kColumns, columns.saveState());
  s.beginGroup(kFields);
  for (const QWidget* field : fields_) s.setValue(field->objectName(), valueOf(field));
  s.endGroup();
  s.endGroup();
  s.sync();
  if (s.status() != QSettings::NoError) qWarning("veltra-fleet: the window placement could not be stored");
}

}  // namespace veltra::fleet_window

#include "fleet_window/window_memory.h"

#include <QHeaderView>
#include <QSettings>
#include <QWidget>

namespace veltra::fleet_window {
namespace {

const QString kGroup = QStringLiteral("Fleet");
const QString kGeometry = QStringLiteral("Geometry");
const QString kColumns = QStringLiteral("Columns");

QSettings storage() { return QSettings(QStringLiteral("Ostrel"), QStringLiteral("MIRELL")); }

}  // namespace

void WindowMemory::restoreAtFirstShow(QWidget& window, QHeaderView& columns) {
  if (shown_) return;
  shown_ = true;
  QSettings s = storage();
  s.beginGroup(kGroup);
  // Both refuse what they cannot read (another version's columns, a damaged
  // value) and leave the designed layout in place.
  window.restoreGeometry(s.value(kGeometry).toByteArray());
  columns.restoreState(s.value(kColumns).toByteArray());
}

void WindowMemory::save(const QWidget& window, const QHeaderView& columns) {
  if (!shown_) return;
  QSettings s = storage();
  s.beginGroup(kGroup);
  s.setValue(kGeometry, window.saveGeometry());
  s.setValue(kColumns, columns.saveState());
  s.endGroup();
  s.sync();
  if (s.status() != QSettings::NoError) qWarning("veltra-fleet: the window placement could not be stored");
}

}  // namespace veltra::fleet_window

#include "fleet_window/kept_selection.h"

#include <QItemSelection>
#include <QTableView>
#include <algorithm>

#include "fleet_window/fleet_model.h"
#include "fleet_window/unit_filter.h"

namespace veltra::fleet_window {

KeptSelection::KeptSelection(QTableView& view, FleetModel& model, UnitFilter& filter)
    : QObject(&view), view_(view), model_(model), filter_(filter) {
  connect(view_.selectionModel(), &QItemSelectionModel::selectionChanged, this, &KeptSelection::viewSelectionChanged);
  // Rows that come back into view (the filter changed, a unit joined a
  // group) take their selection again.
  connect(&filter_, &QAbstractItemModel::rowsInserted, this, &KeptSelection::showKept);
  connect(&filter_, &QAbstractItemModel::layoutChanged, this, &KeptSelection::showKept);
  connect(&filter_, &QAbstractItemModel::modelReset, this, &KeptSelection::showKept);
  connect(&model_, &FleetModel::keyRenamed, this, [this](const QString& old, const QString& key) {
    if (keys_.remove(old)) keys_.insert(key);
  });
}

void KeptSelection::viewSelectionChanged() {
  if (showing_) return;
  // What the operator sees selected now, and what stays selected out of sight.
  QSet<QString> keys;
  for (const QString& key : std::as_const(keys_))
    if (model_.rowOf(key) >= 0 && !filter_.shows(key)) keys.insert(key);
  for (const QModelIndex& shown : view_.selectionModel()->selectedRows()) {
    const int row = filter_.mapToSource(shown).row();
    if (row >= 0) keys.insert(model_.unit(row).key());
  }
  keys_ = std::move(keys);
}

void KeptSelection::showKept() {
  QItemSelection selection;
  const int lastColumn = filter_.columnCount() - 1;
  for (const QString& key : std::as_const(keys_)) {
    const int row = model_.rowOf(key);
    if (row < 0) continue;
    const QModelIndex shown = filter_.mapFromSource(model_.index(row, 0));
    if (shown.isValid()) selection.select(shown, shown.siblingAtColumn(lastColumn));
  }
  showing_ = true;
  view_.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  showing_ = false;
}

QStringList KeptSelection::shownKeys() const {
  QList<int> viewRows;
  for (const QModelIndex& index : view_.selectionModel()->selectedRows()) viewRows << index.row();
  std::sort(viewRows.begin(), viewRows.end());
  QStringList keys;
  for (int row : viewRows) keys << model_.unit(filter_.mapToSource(filter_.index(row, 0)).row()).key();
  return keys;
}

int KeptSelection::hiddenCount() const {
  int n = 0;
  for (const QString& key : std::as_const(keys_)) n += model_.rowOf(key) >= 0 && !filter_.shows(key) ? 1 : 0;
  return n;
}

void KeptSelection::select(const QStringList& keys) {
  keys_ = QSet<QString>(keys.begin(), keys.end());
  showKept();
}

}  // namespace veltra::fleet_window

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
  // While the view rearranges its rows (a new filter, a new order) the
  // selection model's own changes are its bookkeeping, not the operator's
  // choice; what is kept is shown again once it is done.
  const auto rearranging = [this] { rearranging_ = true; };
  connect(&filter_, &QAbstractItemModel::layoutAboutToBeChanged, this, rearranging);
  connect(&filter_, &QAbstractItemModel::modelAboutToBeReset, this, rearranging);
  connect(&filter_, &QAbstractItemModel::rowsInserted, this, &KeptSelection::showKept);
  connect(&filter_, &QAbstractItemModel::rowsRemoved, this, &KeptSelection::showKept);
  connect(&filter_, &QAbstractItemModel::layoutChanged, this, &KeptSelection::showKept);
  connect(&filter_, &QAbstractItemModel::modelReset, this, &KeptSelection::showKept);
  connect(&model_, &FleetModel::keyRenamed, this, [this](const QString& old, const QString& key) {
    if (keys_.remove(old)) keys_.insert(key);
  });
}

void KeptSelection::viewSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  if (showing_ || rearranging_) return;
  // Only what the view reports changes the units kept: a row leaving the
  // view (hidden by the filter) is no choice of the operator's and stays.
  const auto keyOf = [this](const QModelIndex& shown) {
    const int row = filter_.mapToSource(shown).row();
    return row >= 0 ? model_.unit(row).key() : QString();
  };
  for (const QModelIndex& shown : deselected.indexes()) {
    if (shown.column() != 0) continue;
    const QString key = keyOf(shown);
    if (!key.isEmpty() && filter_.shows(key)) keys_.remove(key);
  }
  for (const QModelIndex& shown : selected.indexes())
    if (shown.column() == 0) keys_.insert(keyOf(shown));
  keys_.remove(QString());
}

void KeptSelection::showKept() {
  rearranging_ = false;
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

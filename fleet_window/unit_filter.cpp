/*
 * Filters and sorts FleetModel's rows for the table: a row passes when it falls in the chosen
 * state group and, with filter text set, one of its unit-describing columns contains that text,
 * ignoring case. Each setter re-runs the filter only when its value actually changes.
 */
#include "fleet_window/unit_filter.h"

#include "fleet_window/fleet_model.h"

namespace veltra::fleet_window {

UnitFilter::UnitFilter(FleetModel& model, QObject* parent) : QSortFilterProxyModel(parent), model_(model) {
  setSourceModel(&model);
  setSortRole(FleetModel::SortRole);
  setDynamicSortFilter(true);
}

void UnitFilter::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  invalidateRowsFilter();
}

void UnitFilter::setGroup(StateGroup group) {
  if (group == group_) return;
  group_ = group;
  invalidateRowsFilter();
}

bool UnitFilter::shows(const QString& key) const {
  const int row = model_.rowOf(key);
  // An unknown key gives -1 and so counts as hidden; the empty index stands for the flat model's
  // root.
  return row >= 0 && filterAcceptsRow(row, {});
}

bool UnitFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (sourceParent.isValid() || sourceRow < 0 || sourceRow >= model_.rowCount()) return false;
  if (group_ != StateGroup::All && stateGroup(model_.unit(sourceRow)) != group_) return false;
  if (text_.isEmpty()) return true;
  for (int column = 0; column < model_.columnCount(); ++column) {
    if (!model_.describesUnit(column)) continue;
    if (model_.index(sourceRow, column).data().toString().contains(text_, Qt::CaseInsensitive)) return true;
  }
  return false;
}

}  // namespace veltra::fleet_window

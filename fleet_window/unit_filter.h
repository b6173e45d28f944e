#pragma once
// What the table shows of the fleet: the rows of one state group (all,
// failed, silent, offline, ...) that hold the filter's text in a column that
// describes the unit itself. The findings are not searched: they name other
// units, so a MAC typed into the filter would find every unit a finding
// mentions it beside. Sorted by FleetModel's sort role.
#include <QSortFilterProxyModel>

#include "fleet_window/unit_row.h"

namespace veltra::fleet_window {

class FleetModel;

class UnitFilter : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  explicit UnitFilter(FleetModel& model, QObject* parent = nullptr);

  void setText(const QString& text);
  void setGroup(StateGroup group);
  StateGroup group() const { return group_; }
  bool filtering() const { return group_ != StateGroup::All || !text_.isEmpty(); }

  // Whether the row of the model with this key is shown.
  bool shows(const QString& key) const;

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  FleetModel& model_;
  QString text_;
  StateGroup group_ = StateGroup::All;
};

}  // namespace veltra::fleet_window

#pragma once
// The units the operator selected, kept by their keys (MACs) rather than by
// the rows a view shows: a row the filter hides stays selected and is
// selected again once it shows, sorting moves no selection, and a row that
// gets its MAC's key keeps its place in the selection. Actions take the
// selected rows the table shows, in its order.
#include <QObject>
#include <QSet>
#include <QStringList>

class QItemSelection;
class QTableView;

namespace veltra::fleet_window {

class FleetModel;
class UnitFilter;

class KeptSelection : public QObject {
  Q_OBJECT
 public:
  KeptSelection(QTableView& view, FleetModel& model, UnitFilter& filter);

  // The selected rows the table shows, in the order it shows them.
  QStringList shownKeys() const;
  // How many selected rows the filter hides.
  int hiddenCount() const;
  // Selects exactly these units; those the filter hides now show selected once it shows them.
  void select(const QStringList& keys);

 private:
  void viewSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
  void showKept();

  QTableView& view_;
  FleetModel& model_;
  UnitFilter& filter_;
  QSet<QString> keys_;
  bool showing_ = false;      // the selection is being set from keys_, not by the operator
  bool rearranging_ = false;  // the view is taking a new filter or order
};

}  // namespace veltra::fleet_window

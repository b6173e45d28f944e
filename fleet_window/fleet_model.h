#pragma once
// The fleet window's table: one row per unit, keyed by MAC, updated in
// batches. Columns: the state of the unit in the current run, MAC, address,
// adapter, presence answer, the settings (never the mail password; the MAC
// once, as the key), the findings and when it was last seen. Offline units
// are greyed.
#include <QAbstractTableModel>
#include <QHash>
#include <vector>

#include "fleet_window/unit_row.h"
#include "link/core/settings_table.h"

namespace veltra::fleet_window {

class FleetModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Role {
    SortRole = Qt::UserRole + 1,  // a value that sorts as a person expects (addresses by number)
    StateRole,                    // the row's RowState::Kind as an int
    ProgressRole,                 // writing or uploading: how far, 0 to 1000
  };
  enum FixedColumn { StateColumn = 0, MacColumn, AddressColumn, AdapterColumn, AnswerColumn };

  explicit FleetModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Applies a batch: new keys become rows at the end, in one insertion; the
  // rest change in place, announced as one changed block.
  void apply(std::vector<RowUpdate> batch);

  const UnitRow& unit(int row) const { return rows_[static_cast<std::size_t>(row)]; }
  const std::vector<UnitRow>& rows() const { return rows_; }
  int rowOf(const QString& key) const { return index_.value(key, -1); }

  // Whether a column says something of the unit itself, which the filter
  // searches; the findings and the time it was last seen name other units
  // and moments, not this one.
  bool describesUnit(int column) const;

  // Shows again the uploads whose percentage has not moved for a while,
  // with how long they have waited; the window calls it every second.
  void showStalledUploads();
  // The table's clock, in ms, for the moment a state began.
  static qint64 nowMs();
  static constexpr qint64 kStalledMs = 3000;

  // The column of a setting, or -1 when the table does not show it.
  int columnOf(const link::Setting& setting) const;
  int findingsColumn() const;
  int lastSeenColumn() const;

 signals:
  // A row listed by its address got its MAC's key: renamed in place, or
  // merged into the row the MAC has already.
  void keyRenamed(const QString& old, const QString& key);

 private:
  QString shownState(const UnitRow& row) const;
  static qint64 stalledMs(const RowState& state);
  struct Column {
    enum class Kind { State, Mac, Address, Adapter, Answer, Setting, Findings, LastSeen } kind;
    const link::Setting* setting = nullptr;  // Kind::Setting
    QString title;
  };
  QVariant display(const UnitRow& row, const Column& column) const;
  // A value the table shows from an earlier read, which the latest one did not bring.
  static bool unconfirmed(const UnitRow& row, const Column& column);
  QVariant sortKey(const UnitRow& row, const Column& column) const;

  // What a batch adds and changes, announced in one go.
  struct Pending {
    std::vector<UnitRow> added;
    QHash<QString, std::size_t> addedIndex;
    int firstChanged = -1;
    int lastChanged = -1;
  };
  UnitRow& rowFor(const QString& key, Pending& pending);
  void retire(const QString& old, const QString& successor, Pending& pending);
  void commit(Pending& pending);
  void markChanged(int row, Pending& pending);

  std::vector<Column> columns_;
  std::vector<UnitRow> rows_;
  QHash<QString, int> index_;
};

}  // namespace veltra::fleet_window

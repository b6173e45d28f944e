#include "fleet_window/fleet_model.h"

#include <QApplication>
#include <QBrush>
#include <QHostAddress>
#include <QPalette>
#include <algorithm>

#include "link/net/latin1.h"

namespace veltra::fleet_window {
namespace {

QString keyText(std::string_view key) { return net::from_latin1(key); }

QString localTime(const QDateTime& time) {
  return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// Dotted addresses sort by number, so 10.0.0.9 comes before 10.0.0.10.
QVariant addressKey(const QString& text) {
  QHostAddress address;
  if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol) return text;
  return static_cast<qulonglong>(address.toIPv4Address());
}

// A unit's texts hold each byte as the character of that number; shown by the
// one text rule, control characters escaped.
QString shownValue(const QJsonValue& value) {
  if (value.isBool()) return value.toBool() ? QStringLiteral("on") : QStringLiteral("off");
  if (!value.isString()) return {};
  return net::shown_unit_text(net::to_latin1(value.toString()));
}

}  // namespace

QString stateText(const RowState& state) {
  using K = RowState::Kind;
  const auto withReason = [&](const QString& word) {
    return state.reason.isEmpty() ? word : word + QStringLiteral(": ") + state.reason;
  };
  switch (state.kind) {
    case K::Idle: return {};
    case K::Waiting: return QStringLiteral("waiting");
    case K::Reading: return QStringLiteral("reading");
    case K::Writing: return QStringLiteral("writing %1 of %2").arg(state.done).arg(state.total);
    case K::Uploading: return QStringLiteral("uploading %1 %").arg(state.percent);
    case K::Done: return withReason(QStringLiteral("done"));
    case K::Failed: return withReason(QStringLiteral("failed"));
    // The reason of a silent unit says how far it came ("silent after 4 of 13").
    case K::Silent: return state.reason.isEmpty() ? QStringLiteral("silent") : state.reason;
    case K::Stopped: return withReason(QStringLiteral("stopped"));
    case K::Skipped: return withReason(QStringLiteral("not started"));
  }
  return {};
}

FleetModel::FleetModel(QObject* parent) : QAbstractTableModel(parent) {
  using K = Column::Kind;
  columns_ = {{K::State, nullptr, QStringLiteral("State")},
              {K::Mac, nullptr, QStringLiteral("MAC")},
              {K::Address, nullptr, QStringLiteral("Address")},
              {K::Adapter, nullptr, QStringLiteral("Adapter")},
              {K::Answer, nullptr, QStringLiteral("Answer")}};
  // The MAC is the row's key and has its column already.
  for (const link::Setting& s : link::settings_in_load_order())
    if (!s.secret && s.kind != link::ValueKind::MacAddress) columns_.push_back({K::Setting, &s, keyText(s.key)});
  columns_.push_back({K::Findings, nullptr, QStringLiteral("Findings")});
  columns_.push_back({K::LastSeen, nullptr, QStringLiteral("Last seen")});
}

int FleetModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FleetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

int FleetModel::columnOf(const link::Setting& setting) const {
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].setting && columns_[i].setting->code == setting.code) return static_cast<int>(i);
  return -1;
}

int FleetModel::findingsColumn() const { return static_cast<int>(columns_.size()) - 2; }
int FleetModel::lastSeenColumn() const { return static_cast<int>(columns_.size()) - 1; }

QVariant FleetModel::display(const UnitRow& row, const Column& column) const {
  using K = Column::Kind;
  switch (column.kind) {
    case K::State:
      if (!row.online && row.state.kind == RowState::Kind::Idle) return QStringLiteral("offline");
      return stateText(row.state);
    case K::Mac: return row.mac;
    case K::Address: return row.address;
    case K::Adapter: return row.adapter;
    case K::Answer: return net::shown_unit_text(net::to_latin1(row.answer));
    case K::Setting: return shownValue(row.settings.value(keyText(column.setting->key)));
    case K::Findings: return row.findings.join(QStringLiteral("; "));
    case K::LastSeen: return localTime(row.lastSeen);
  }
  return {};
}

QVariant FleetModel::sortKey(const UnitRow& row, const Column& column) const {
  using K = Column::Kind;
  switch (column.kind) {
    case K::State:
      // Same states together, the furthest on first within them.
      return static_cast<int>(row.state.kind) * 1000 + 999 - std::max(row.state.done, row.state.percent);
    case K::Address: return addressKey(row.address);
    case K::LastSeen: return row.lastSeen.isValid() ? row.lastSeen.toMSecsSinceEpoch() : 0;
    case K::Setting:
      if (column.setting->kind == link::ValueKind::Address)
        return addressKey(row.settings.value(keyText(column.setting->key)).toString());
      break;
    default: break;
  }
  return display(row, column);
}

QVariant FleetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const UnitRow& row = rows_[static_cast<std::size_t>(index.row())];
  const Column& column = columns_[static_cast<std::size_t>(index.column())];
  switch (role) {
    case Qt::DisplayRole: return display(row, column);
    case Qt::ToolTipRole:
      if (column.kind == Column::Kind::State && !row.online)
        return QStringLiteral("offline, last seen %1").arg(localTime(row.lastSeen));
      return display(row, column);
    case SortRole: return sortKey(row, column);
    case StateRole: return static_cast<int>(row.state.kind);
    case ProgressRole:
      if (row.state.kind == RowState::Kind::Uploading) return row.state.percent * 10;
      if (row.state.kind == RowState::Kind::Writing && row.state.total > 0)
        return row.state.done * 1000 / row.state.total;
      return 0;
    case Qt::ForegroundRole:
      // Units that did not answer the last find stand back from the others.
      if (!row.online) return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
      if (column.kind == Column::Kind::State &&
          (row.state.kind == RowState::Kind::Failed || row.state.kind == RowState::Kind::Silent))
        return QBrush(Qt::darkRed);
      return {};
    default: return {};
  }
}

QVariant FleetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount()) return {};
  return columns_[static_cast<std::size_t>(section)].title;
}

void FleetModel::apply(std::vector<RowUpdate> batch) {
  std::vector<UnitRow> added;
  QHash<QString, std::size_t> addedIndex;
  int firstChanged = rowCount();
  int lastChanged = -1;
  for (RowUpdate& update : batch) {
    UnitRow* row = nullptr;
    if (const int at = rowOf(update.key); at >= 0) {
      row = &rows_[static_cast<std::size_t>(at)];
      firstChanged = std::min(firstChanged, at);
      lastChanged = std::max(lastChanged, at);
    } else if (const auto pending = addedIndex.constFind(update.key); pending != addedIndex.cend()) {
      row = &added[*pending];
    } else {
      addedIndex.insert(update.key, added.size());
      row = &added.emplace_back();
    }
    if (update.unit) {
      RowState state = std::move(row->state);
      *row = std::move(*update.unit);
      row->state = std::move(state);
    }
    if (update.state) row->state = std::move(*update.state);
    row->key = update.key;
  }
  if (lastChanged >= 0)
    emit dataChanged(index(firstChanged, 0), index(lastChanged, columnCount() - 1));
  if (added.empty()) return;
  const int first = rowCount();
  beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
  for (UnitRow& row : added) {
    index_.insert(row.key, static_cast<int>(rows_.size()));
    rows_.push_back(std::move(row));
  }
  endInsertRows();
}

}  // namespace veltra::fleet_window

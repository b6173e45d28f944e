/*
 * Presents the fleet's units as a Qt table model. Each row is a UnitRow and each column a Column
 * chosen once in the constructor: the five fixed columns, then one per shown setting, then
 * findings and last seen. data() answers every role from that pair, so text, tooltips, sort keys,
 * progress, font and colour all come from the unit's facts and its RowState. Rows change only
 * through apply(), which gathers a batch into a Pending record, and commit(), which announces it
 * as one changed block and one insertion. index_ maps each key to its row and is kept in step
 * wherever rows are renamed or removed.
 */
#include "fleet_window/fleet_model.h"

#include <QApplication>
#include <QBrush>
#include <QElapsedTimer>
#include <QFont>
#include <QHostAddress>
#include <QPalette>
#include <algorithm>

#include "link/net/latin1.h"

namespace veltra::fleet_window {
namespace {

// Setting keys are turned from Latin-1 bytes into text here, and the same text indexes both
// row.unit.settings and row.unit.missing, so a column's lookup and its value's lookup agree.
QString keyText(std::string_view key) { return net::from_latin1(key); }

// An invalid time gives empty text, both in the Last seen cell and in the "last seen %1" tooltips.
QString localTime(const QDateTime& time) {
  return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// Dotted addresses sort by number, so 10.0.0.9 comes before 10.0.0.10.
QVariant addressKey(const QString& text) {
  QHostAddress address;
  if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol) return text;
  return static_cast<qulonglong>(address.toIPv4Address());
}

// A tooltip that wraps: a long reason or a list of findings shows whole,
// one finding a line, instead of running off the screen's edge.
QString wrappedTip(const QStringList& paragraphs) {
  // Empty paragraphs are dropped, and escaping keeps a value holding < or & from being read as
  // markup.
  QStringList escaped;
  for (const QString& p : paragraphs)
    if (!p.isEmpty()) escaped << p.toHtmlEscaped();
  // With nothing left the tip is empty, so the view shows no tooltip at all.
  if (escaped.isEmpty()) return {};
  return QStringLiteral("<p>") + escaped.join(QStringLiteral("</p><p>")) + QStringLiteral("</p>");
}

// A unit's texts hold each byte as the character of that number; shown by the
// one text rule, control characters escaped.
QString shownValue(const QJsonValue& value) {
  // Booleans read as on/off. Numbers and any other JSON type show as empty.
  if (value.isBool()) return value.toBool() ? QStringLiteral("on") : QStringLiteral("off");
  if (!value.isString()) return {};
  return net::shown_unit_text(net::to_latin1(value.toString()));
}

}  // namespace

// Examples: Failed with reason "timeout" gives "failed: timeout". Silent with reason "silent after
// 4 of 13" keeps that text as it is. Writing with done 3 and total 8 gives "writing 3 of 8". Idle
// gives empty text.
QString stateText(const RowState& state) {
  using K = RowState::Kind;
  // The library's reasons sometimes begin with the state's word already ("not started: the canary ...",
  // "silent after 4 of 13"); otherwise the word comes first, so that the text names the state it counts as.
  const auto withReason = [&](const QString& word) {
    if (state.reason.isEmpty()) return word;
    return state.reason.startsWith(word) ? state.reason : word + QStringLiteral(": ") + state.reason;
  };
  switch (state.kind) {
    case K::Idle: return {};
    case K::Waiting: return QStringLiteral("waiting");
    case K::Reading: return QStringLiteral("reading");
    case K::Writing: return QStringLiteral("writing %1 of %2").arg(state.done).arg(state.total);
    case K::Uploading: return QStringLiteral("uploading %1 %").arg(state.percent);
    case K::Previewed: return withReason(QStringLiteral("previewed"));
    case K::Done: return withReason(QStringLiteral("done"));
    case K::Failed: return withReason(QStringLiteral("failed"));
    case K::Silent: return withReason(QStringLiteral("silent"));
    case K::Stopped: return withReason(QStringLiteral("stopped"));
    case K::Skipped: return withReason(QStringLiteral("not started"));
  }
  return {};
}

// Idle is the only kind split by presence. Previewed goes into Other together with idle units that
// are online.
StateGroup stateGroup(const UnitRow& row) {
  using K = RowState::Kind;
  switch (row.state.kind) {
    case K::Idle: return row.unit.online ? StateGroup::Other : StateGroup::Offline;
    case K::Waiting:
    case K::Reading:
    case K::Writing:
    case K::Uploading: return StateGroup::Busy;
    case K::Done: return StateGroup::Done;
    case K::Failed: return StateGroup::Failed;
    case K::Silent: return StateGroup::Silent;
    case K::Stopped: return StateGroup::Stopped;
    case K::Skipped: return StateGroup::NotStarted;
    case K::Previewed: return StateGroup::Other;
  }
  return StateGroup::Other;
}

// The timer starts on the first call, which a function-local static does exactly once. Values
// therefore count from that call, and only differences such as nowMs() - sinceMs carry meaning.
qint64 FleetModel::nowMs() {
  static const QElapsedTimer clock = [] {
    QElapsedTimer started;
    started.start();
    return started;
  }();
  return clock.elapsed();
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
  // Findings and Last seen must stay the last two columns: findingsColumn() and lastSeenColumn()
  // are counted back from the end.
  columns_.push_back({K::Findings, nullptr, QStringLiteral("Findings")});
  columns_.push_back({K::LastSeen, nullptr, QStringLiteral("Last seen")});
}

// A flat table: a valid parent index has no children.
int FleetModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FleetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// Matched by setting code with a linear search. Secret settings and the MAC-kind setting have no
// column, so they return -1.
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
    case K::State: return shownState(row);
    case K::Mac: return row.unit.mac;
    case K::Address: return row.unit.address;
    case K::Adapter: return row.unit.interface_name;
    case K::Answer: return net::shown_unit_text(net::to_latin1(row.unit.answer));
    case K::Setting: return shownValue(row.unit.settings.value(keyText(column.setting->key)));
    case K::Findings: return row.findings.join(QStringLiteral("; "));
    case K::LastSeen: return localTime(row.unit.last_seen);
  }
  return {};
}

// The offline check comes first, so an idle unit that is both offline and not asked reads
// "offline".
QString FleetModel::shownState(const UnitRow& row) const {
  if (!row.unit.online && row.state.kind == RowState::Kind::Idle) return QStringLiteral("offline");
  if (!row.unit.asked && row.state.kind == RowState::Kind::Idle) return QStringLiteral("not asked");
  const QString text = stateText(row.state);
  // Example: an upload at 40 % whose percentage last moved 5200 ms ago reads "uploading 40 %: no
  // acknowledgement for 5 s, sending again".
  if (const qint64 stalled = stalledMs(row.state); stalled >= kStalledMs)
    return text + QStringLiteral(": no acknowledgement for %1 s, sending again").arg(stalled / 1000);
  return text;
}

// Only uploads can stall. Every other kind gives 0, which is below kStalledMs.
qint64 FleetModel::stalledMs(const RowState& state) {
  return state.kind == RowState::Kind::Uploading ? nowMs() - state.sinceMs : 0;
}

// The row's data has not changed. The signal only makes the view ask again, so the waiting time in
// the text is recomputed.
void FleetModel::showStalledUploads() {
  for (int row = 0; row < rowCount(); ++row)
    if (stalledMs(rows_[static_cast<std::size_t>(row)].state) >= kStalledMs)
      emit dataChanged(index(row, StateColumn), index(row, StateColumn), {Qt::DisplayRole, Qt::ToolTipRole});
}

// The MAC column counts as unconfirmed when a MAC is held but "MAC" is listed as missing. A
// setting counts when its key is missing but a value is still held. Every other column is never
// unconfirmed.
bool FleetModel::unconfirmed(const UnitRow& row, const Column& column) {
  if (column.kind == Column::Kind::Mac)
    return !row.unit.mac.isEmpty() && row.unit.missing.contains(QStringLiteral("MAC"));
  if (column.kind != Column::Kind::Setting) return false;
  const QString key = keyText(column.setting->key);
  return row.unit.missing.contains(key) && row.unit.settings.contains(key);
}

bool FleetModel::describesUnit(int column) const {
  // Out-of-range columns describe nothing, so the filter can pass any section number.
  if (column < 0 || column >= columnCount()) return false;
  const auto kind = columns_[static_cast<std::size_t>(column)].kind;
  return kind != Column::Kind::Findings && kind != Column::Kind::LastSeen;
}

QVariant FleetModel::sortKey(const UnitRow& row, const Column& column) const {
  using K = Column::Kind;
  switch (column.kind) {
    case K::State:
      // Same states together, the furthest on first within them.
      return static_cast<int>(row.state.kind) * 1000 + 999 - std::max(row.state.done, row.state.percent);
    case K::Address: {
      // At one address, the unit that answers there now comes before the one that did.
      const QVariant address = addressKey(row.unit.address);
      if (address.typeId() != QMetaType::ULongLong) return address;
      return address.toULongLong() * 2 + (row.unit.online ? 0 : 1);
    }
    // A unit never seen sorts as 0, ahead of every real time.
    case K::LastSeen: return row.unit.last_seen.isValid() ? row.unit.last_seen.toMSecsSinceEpoch() : 0;
    case K::Setting:
      // Address-kind settings sort by number like the Address column. All other settings fall
      // through to their shown text.
      if (column.setting->kind == link::ValueKind::Address)
        return addressKey(row.unit.settings.value(keyText(column.setting->key)).toString());
      break;
    default: break;
  }
  return display(row, column);
}

QVariant FleetModel::data(const QModelIndex& index, int role) const {
  // Guards against indices from a view that has not yet caught up with removed rows or columns.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const UnitRow& row = rows_[static_cast<std::size_t>(index.row())];
  const Column& column = columns_[static_cast<std::size_t>(index.column())];
  switch (role) {
    case Qt::DisplayRole: return display(row, column);
    case Qt::ToolTipRole:
      // The two idle cases are checked in the same order as shownState(), so the tooltip matches
      // the text shown.
      if (column.kind == Column::Kind::State && !row.unit.online && row.state.kind == RowState::Kind::Idle)
        return QStringLiteral("offline, last seen %1").arg(localTime(row.unit.last_seen));
      if (column.kind == Column::Kind::State && !row.unit.asked && row.state.kind == RowState::Kind::Idle)
        return QStringLiteral("the last find did not look where it was; last seen %1")
            .arg(localTime(row.unit.last_seen));
      if (unconfirmed(row, column))
        return wrappedTip({QStringLiteral("%1, as last read: the latest read did not confirm it")
                               .arg(display(row, column).toString())});
      if (column.kind == Column::Kind::Findings) return wrappedTip(row.findings);
      return wrappedTip({display(row, column).toString()});
    case SortRole: return sortKey(row, column);
    case StateRole: return static_cast<int>(row.state.kind);
    case ProgressRole:
      // Both progress kinds are scaled to 0–1000. An upload at 37 % gives 370; writing 3 of 8
      // gives 375. A total of 0 gives 0, so nothing is divided by zero.
      if (row.state.kind == RowState::Kind::Uploading) return row.state.percent * 10;
      if (row.state.kind == RowState::Kind::Writing && row.state.total > 0)
        return row.state.done * 1000 / row.state.total;
      return 0;
    case Qt::FontRole:
      // A value kept from an earlier read that the latest did not bring stands apart.
      if (unconfirmed(row, column)) {
        QFont font = QApplication::font();
        font.setItalic(true);
        return font;
      }
      return {};
    case Qt::ForegroundRole:
      // Units that did not answer the last find stand back from the others.
      if (!row.unit.online) return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
      if (column.kind == Column::Kind::State &&
          (row.state.kind == RowState::Kind::Failed || row.state.kind == RowState::Kind::Silent))
        return QBrush(Qt::darkRed);
      return {};
    default: return {};
  }
}

QVariant FleetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only horizontal display titles are given. Rows have no header text.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount()) return {};
  return columns_[static_cast<std::size_t>(section)].title;
}

// The changed block is one span from the lowest to the highest row touched. Rows 5 and then 2 give
// 2..5, which includes rows 3 and 4 even if they did not change.
void FleetModel::markChanged(int row, Pending& pending) {
  pending.firstChanged = pending.firstChanged < 0 ? row : std::min(pending.firstChanged, row);
  pending.lastChanged = std::max(pending.lastChanged, row);
}

// An existing row is marked changed and returned. A key already added in this batch returns that
// same pending entry, so two updates for one new key merge. Any other key gets a new pending row
// carrying that key.
UnitRow& FleetModel::rowFor(const QString& key, Pending& pending) {
  if (const int at = rowOf(key); at >= 0) {
    markChanged(at, pending);
    return rows_[static_cast<std::size_t>(at)];
  }
  if (const auto added = pending.addedIndex.constFind(key); added != pending.addedIndex.cend())
    return pending.added[*added];
  pending.addedIndex.insert(key, pending.added.size());
  UnitRow& row = pending.added.emplace_back();
  row.unit.key = key;
  return row;
}

// There are three outcomes. A pending row is renamed or dropped. A shown row is renamed in place
// when its successor is new. Otherwise the shown row is removed, because its successor already has
// a row of its own.
void FleetModel::retire(const QString& old, const QString& successor, Pending& pending) {
  // The successor counts as known whether it is a shown row or one added earlier in the same
  // batch.
  const bool successorKnown = rowOf(successor) >= 0 || pending.addedIndex.contains(successor);
  if (const auto added = pending.addedIndex.constFind(old); added != pending.addedIndex.cend()) {
    const std::size_t at = *added;
    pending.addedIndex.remove(old);
    if (!successorKnown) {
      pending.added[at].unit.key = successor;
      pending.addedIndex.insert(successor, at);
      emit keyRenamed(old, successor);
      return;
    }
    // Dropping a pending entry shifts every later entry down by one, so their stored positions are
    // lowered to match.
    pending.added.erase(pending.added.begin() + static_cast<std::ptrdiff_t>(at));
    for (auto& index : pending.addedIndex)
      if (index > at) --index;
    return;
  }
  const int row = rowOf(old);
  if (row < 0) return;
  index_.remove(old);
  if (!successorKnown) {
    // Renamed in place: the row keeps its place and its selection.
    rows_[static_cast<std::size_t>(row)].unit.key = successor;
    index_.insert(successor, row);
    markChanged(row, pending);
    emit keyRenamed(old, successor);
    return;
  }
  // Merged into the row its MAC has: a selection on it goes there.
  emit keyRenamed(old, successor);
  // The pending changed block is counted in rows before the erase, so it is announced first, while
  // those numbers still hold. The pending additions are inserted at the same time.
  commit(pending);
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  // Every row after the removed one moves up by one, and index_ must follow or rowOf() would point
  // at the wrong unit.
  for (auto& index : index_)
    if (index > row) --index;
  endRemoveRows();
}

// The changed block covers every column. It is reset afterwards so a later commit in the same
// batch (from retire) does not announce it again.
void FleetModel::commit(Pending& pending) {
  if (pending.lastChanged >= 0)
    emit dataChanged(index(pending.firstChanged, 0), index(pending.lastChanged, columnCount() - 1));
  pending.firstChanged = pending.lastChanged = -1;
  if (pending.added.empty()) return;
  // Example: with 10 rows and 3 added, rows 10 to 12 are inserted, in the order their keys first
  // appeared in the batch.
  const int first = rowCount();
  beginInsertRows({}, first, first + static_cast<int>(pending.added.size()) - 1);
  for (UnitRow& row : pending.added) {
    index_.insert(row.key(), static_cast<int>(rows_.size()));
    rows_.push_back(std::move(row));
  }
  pending.added.clear();
  pending.addedIndex.clear();
  endInsertRows();
}

// Updates are applied in batch order. A later update for the same key overwrites what an earlier
// one set.
void FleetModel::apply(std::vector<RowUpdate> batch) {
  Pending pending;
  for (RowUpdate& update : batch) {
    if (!update.replaces.isEmpty() && update.replaces != update.key) retire(update.replaces, update.key, pending);
    UnitRow& row = rowFor(update.key, pending);
    if (update.unit) {
      // A unit update never changes the row's state: the state carried inside update.unit is
      // replaced by the row's current one, and only update.state sets a new state.
      RowState state = std::move(row.state);
      row = std::move(*update.unit);
      row.state = std::move(state);
    }
    if (update.state) {
      // An upload's percentage that stays put keeps the moment it last moved.
      const bool same = update.state->kind == row.state.kind && update.state->percent == row.state.percent &&
                        update.state->done == row.state.done;
      // Example: an upload posted again at 40 % keeps its sinceMs, so its stall time keeps
      // growing; a post at 41 % restarts the clock.
      const qint64 since = same ? row.state.sinceMs : nowMs();
      row.state = std::move(*update.state);
      row.state.sinceMs = since;
    }
    // The key is set last because the unit that was just copied in may carry a different key.
    row.unit.key = update.key;
  }
  commit(pending);
}

}  // namespace veltra::fleet_window

/*
 * Turns fleet-library results into what the table's rows show: a unit's progress or verdict as a
 * row state, its inventory entry after a settings read, the target a row is written to, and the
 * row updates when another unit answers at a row's address. Also renders counts, tallies, times
 * and ages as text, and rebuilds the table with the problems found across its online units.
 */
#include "fleet_window/row_facts.h"

#include <QHostAddress>
#include <QSet>
#include <algorithm>

#include "fleet/inventory/inventory_diff.h"
#include "link/core/hex.h"
#include "link/net/latin1.h"

namespace veltra::fleet_window {

// Unfinished phases map straight to their kinds, carrying the written and total counts or the
// upload percent; only Finished goes on to the verdict, whose reason travels with the state.
RowState rowState(const fleet::UnitProgress& p) {
  using K = RowState::Kind;
  switch (p.phase) {
    case fleet::UnitPhase::Waiting: return {K::Waiting};
    case fleet::UnitPhase::Reading: return {K::Reading};
    case fleet::UnitPhase::Writing: return {K::Writing, p.done, p.total};
    case fleet::UnitPhase::Uploading: return {K::Uploading, 0, 0, p.percent};
    case fleet::UnitPhase::Finished: break;
  }
  const QString reason = QString::fromStdString(p.verdict.reason);
  switch (p.verdict.status) {
    case fleet::UnitStatus::Ok: return {K::Done, 0, 0, 0, reason};
    case fleet::UnitStatus::Failed: return {K::Failed, 0, 0, 0, reason};
    case fleet::UnitStatus::Silent: return {K::Silent, 0, 0, 0, reason};
    case fleet::UnitStatus::Interrupted: return {K::Stopped, 0, 0, 0, reason};
    case fleet::UnitStatus::Skipped: return {K::Skipped, 0, 0, 0, reason};
  }
  return {};
}

fleet::InventoryUnit afterRead(const fleet::InventoryUnit& before, const net::SettingsRead& read,
                               const QDateTime& seen) {
  if (read.silent) return before;
  // The stored address, interface and answer are rebuilt into a responder, so the library builds
  // the entry as if from a fresh answer; the answer text goes back to Latin-1 bytes.
  net::Responder responder;
  responder.address = QHostAddress(before.address);
  responder.interface_name = before.interface_name;
  const std::string answer = net::to_latin1(before.answer);
  responder.payload = QByteArray(answer.data(), static_cast<qsizetype>(answer.size()));
  fleet::InventoryUnit after = fleet::inventory_unit(responder, &read, seen);
  fleet::keep_last_known(after, before);
  // The key is set back to the row's own, so the entry stays under the same row.
  after.key = before.key;
  return after;
}

// The MAC is set only when the row's MAC text parses; an empty or unparseable one leaves the
// target known by address alone.
fleet::UnitTarget targetOf(const UnitRow& row) {
  fleet::UnitTarget target{row.unit.address.toStdString(), std::nullopt};
  if (!row.unit.mac.isEmpty()) {
    try {
      target.mac = link::parse_mac(row.unit.mac.toStdString());
    } catch (const link::ConversionError&) {
      // A row whose MAC text is no MAC came from a hand-edited file: it names no unit in particular.
    }
  }
  return target;
}

QString offlineRefusal(const UnitRow& row) {
  return QStringLiteral("offline since %1: find it again first; nothing sent").arg(localTimeText(row.unit.last_seen));
}

// Gives two updates: the asked-for row goes offline, and the row keyed by the answering MAC (an
// existing row, or a new one on the asked row's interface) takes the address and the read's values
// and is online.
std::vector<RowUpdate> otherUnitAnswered(const UnitRow& row, const net::SettingsRead& read,
                                         const std::vector<UnitRow>& table, const QDateTime& seen) {
  std::vector<RowUpdate> updates;
  // Without its MAC, who answered is not known: the row stays as it was.
  if (std::find(read.missing.begin(), read.missing.end(), link::Code::MAC) != read.missing.end()) return updates;
  UnitRow gone = row;
  gone.unit.online = false;
  updates.push_back(RowUpdate{gone.key(), std::move(gone), std::nullopt});
  const QString mac = QString::fromStdString(link::format_mac(read.settings.mac));
  const auto known = std::find_if(table.begin(), table.end(), [&](const UnitRow& r) { return r.key() == mac; });
  UnitRow answerer;
  if (known != table.end()) {
    answerer = *known;
  } else {
    answerer.unit.key = mac;
    answerer.unit.interface_name = row.unit.interface_name;
  }
  answerer.unit.address = row.unit.address;  // where it answers now
  answerer.unit = afterRead(answerer.unit, read, seen);
  answerer.unit.online = true;
  updates.push_back(RowUpdate{mac, std::move(answerer), std::nullopt});
  return updates;
}

QString countText(std::size_t n, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// With 10 units, 7 ok, 2 failed and 1 silent, and "written" as achieved, this gives "7 of 10 units
// written; 2 failed, 1 silent"; statuses with no units are left out, and a hold reason follows in
// parentheses.
QString tallyText(const fleet::RunTally& tally, const QString& achieved) {
  QString text = QStringLiteral("%1 of %2 %3")
                     .arg(tally.of(fleet::UnitStatus::Ok))
                     .arg(countText(tally.units, "unit", "units"), achieved);
  QStringList rest;
  const struct {
    fleet::UnitStatus status;
    const char* word;
  } others[] = {{fleet::UnitStatus::Failed, "failed"},
                {fleet::UnitStatus::Silent, "silent"},
                {fleet::UnitStatus::Interrupted, "stopped"},
                {fleet::UnitStatus::Skipped, "not started"}};
  for (const auto& o : others)
    if (const auto n = tally.of(o.status)) rest << QStringLiteral("%1 %2").arg(n).arg(QLatin1String(o.word));
  if (!rest.isEmpty()) text += QStringLiteral("; ") + rest.join(QStringLiteral(", "));
  if (!tally.hold_reason.empty()) text += QStringLiteral(" (%1)").arg(QString::fromStdString(tally.hold_reason));
  return text;
}

QString localTimeText(const QDateTime& time) {
  return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

// Rounds down: 90 minutes gives "1 hour ago" and 50 hours "2 days ago". Under a minute, including
// a time after now, is "just now".
QString ageText(const QDateTime& then, const QDateTime& now) {
  const qint64 minutes = then.secsTo(now) / 60;
  if (minutes < 1) return QStringLiteral("just now");
  const auto ago = [](qint64 n, const char* one, const char* many) {
    return QStringLiteral("%1 %2 ago").arg(n).arg(QLatin1String(n == 1 ? one : many));
  };
  if (minutes < 60) return ago(minutes, "minute", "minutes");
  if (minutes < 48 * 60) return ago(minutes / 60, "hour", "hours");
  return ago(minutes / (24 * 60), "day", "days");
}

// Each row takes its updated entry, keys not yet in the table get rows of their own, and
// find_problems runs over online units only; found is filled for the caller and each row gets the
// texts of the findings naming its key. Every row comes back as an update, changed or not.
std::vector<RowUpdate> refreshedTable(const std::vector<UnitRow>& table,
                                      const QHash<QString, fleet::InventoryUnit>& updated,
                                      std::vector<fleet::Finding>& found) {
  std::vector<UnitRow> rows = table;
  QSet<QString> inTable;
  for (UnitRow& row : rows) {
    inTable.insert(row.key());
    if (updated.contains(row.key())) row.unit = updated[row.key()];
  }
  // A unit that answered where another was asked has a row of its own now.
  for (auto it = updated.begin(); it != updated.end(); ++it)
    if (!inTable.contains(it.key())) rows.push_back(UnitRow{it.value(), {}, std::nullopt, {}});
  std::vector<fleet::InventoryUnit> online;
  for (const UnitRow& row : rows)
    if (row.unit.online) online.push_back(row.unit);
  found = fleet::find_problems(online);
  QHash<QString, QStringList> findingsOf;
  for (const auto& f : found)
    for (const auto& key : f.keys) findingsOf[key] << f.text;
  std::vector<RowUpdate> out;
  for (UnitRow& row : rows) {
    row.findings = findingsOf.value(row.key());
    const QString key = row.key();
    out.push_back(RowUpdate{key, std::move(row), std::nullopt});
  }
  return out;
}

QHash<QString, QString> keysByAddress(const std::vector<UnitRow>& rows) {
  QHash<QString, QString> keys;
  // Where an offline row and an online one name one address, the online one answers there.
  for (const bool online : {false, true})
    for (const UnitRow& row : rows)
      if (!row.unit.address.isEmpty() && row.unit.online == online) keys.insert(row.unit.address, row.key());
  return keys;
}

}  // namespace veltra::fleet_window

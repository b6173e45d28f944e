#include "fleet_window/row_facts.h"

#include <QHostAddress>

#include "link/net/latin1.h"

namespace veltra::fleet_window {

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
  net::Responder responder;
  responder.address = QHostAddress(before.address);
  responder.interface_name = before.interface_name;
  const std::string answer = net::to_latin1(before.answer);
  responder.payload = QByteArray(answer.data(), static_cast<qsizetype>(answer.size()));
  fleet::InventoryUnit after = fleet::inventory_unit(responder, &read, seen);
  after.key = before.key;
  return after;
}

namespace {

QString countText(std::size_t n, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

}  // namespace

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

std::vector<RowUpdate> refreshedTable(const std::vector<UnitRow>& table,
                                      const QHash<QString, fleet::InventoryUnit>& updated,
                                      std::vector<fleet::Finding>& found) {
  std::vector<fleet::InventoryUnit> online;
  for (const UnitRow& row : table) {
    const fleet::InventoryUnit& unit = updated.contains(row.key()) ? updated[row.key()] : row.unit;
    if (unit.online) online.push_back(unit);
  }
  found = fleet::find_problems(online);
  QHash<QString, QStringList> findingsOf;
  for (const auto& f : found)
    for (const auto& key : f.keys) findingsOf[key] << f.text;
  std::vector<RowUpdate> rows;
  for (const UnitRow& before : table) {
    UnitRow row = before;
    if (updated.contains(row.key())) row.unit = updated[row.key()];
    row.findings = findingsOf.value(row.key());
    rows.push_back(RowUpdate{row.key(), std::move(row), std::nullopt});
  }
  return rows;
}

QHash<QString, QString> keysByAddress(const std::vector<UnitRow>& rows) {
  QHash<QString, QString> keys;
  for (const UnitRow& row : rows)
    if (!row.unit.address.isEmpty()) keys.insert(row.unit.address, row.key());
  return keys;
}

}  // namespace veltra::fleet_window

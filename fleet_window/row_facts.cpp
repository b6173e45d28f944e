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

QString tallyText(const fleet::RunTally& tally) {
  QString text = QStringLiteral("%1: %2 succeeded, %3 failed, %4 silent")
                     .arg(countText(tally.units, "unit", "units"))
                     .arg(tally.of(fleet::UnitStatus::Ok))
                     .arg(tally.of(fleet::UnitStatus::Failed))
                     .arg(tally.of(fleet::UnitStatus::Silent));
  if (const auto n = tally.of(fleet::UnitStatus::Interrupted)) text += QStringLiteral(", %1 stopped").arg(n);
  if (const auto n = tally.of(fleet::UnitStatus::Skipped)) text += QStringLiteral(", %1 not started").arg(n);
  if (!tally.hold_reason.empty()) text += QStringLiteral(" (%1)").arg(QString::fromStdString(tally.hold_reason));
  return text;
}

QHash<QString, QString> keysByAddress(const std::vector<UnitRow>& rows) {
  QHash<QString, QString> keys;
  for (const UnitRow& row : rows)
    if (!row.unit.address.isEmpty()) keys.insert(row.unit.address, row.key());
  return keys;
}

}  // namespace veltra::fleet_window

// The fleet session's apply: the form's check, the preview (a dry run on
// every unit) and the write of what the preview showed.
#include <QHostAddress>
#include <memory>
#include <mutex>

#include "fleet/address_plan.h"
#include "fleet/address_series.h"
#include "fleet/audit_log.h"
#include "fleet/inventory_store.h"
#include "fleet/read_units.h"
#include "fleet_window/apply_run.h"
#include "fleet_window/fleet_session.h"
#include "fleet_window/row_facts.h"
#include "fleet_window/row_inbox.h"
#include "link/core/hex.h"
#include "link/net/host_lookup.h"

namespace veltra::fleet_window {
namespace {

QString qtext(const std::string& text) { return QString::fromStdString(text); }

// The address a host name stands for, as the run reached it.
QString unitAddress(const std::string& host) {
  const auto a = net::resolve_ipv4(QString::fromStdString(host));
  return a ? QString::fromStdString(link::format_ipv4(*a)) : QString::fromStdString(host);
}

}  // namespace

QString FleetSession::checkApply(const ApplyInput& input, int selectedUnits) {
  auto checked = checkApplyInput(input, selectedUnits);
  if (!checked) return qtext(checked.error());
  checked_ = std::make_shared<const CheckedApply>(std::move(*checked));
  return {};
}

QString FleetSession::preview(const std::vector<UnitRow>& targets, const std::vector<UnitRow>& table,
                              const RunSettings& settings) {
  if (busy_) return QStringLiteral("A run is going on.");
  if (!checked_) return QStringLiteral("Nothing to apply.");
  // The units and their changes: the selected ones, or a plan's own hosts.
  auto writes = std::make_shared<std::vector<PlannedWrite>>();
  if (checked_->source == ApplyInput::Source::Plan) {
    QHash<QString, const UnitRow*> byAddress;
    for (const UnitRow& row : table) byAddress.insert(row.unit.address, &row);
    for (const std::string& host : checked_->planHosts) {
      const UnitRow* known = byAddress.value(QString::fromStdString(host));
      writes->push_back({host, known ? *known : UnitRow{}, checked_->plan.at(host), fleet::IdentityRule{}});
    }
  } else {
    if (targets.empty()) return QStringLiteral("Select the units to change.");
    for (const UnitRow& t : targets) writes->push_back({t.unit.address.toStdString(), t, checked_->changes, checked_->identity});
  }
  auto preview = std::make_shared<Preview>();
  start(
      [this, writes, preview, series = checked_->seriesStart, settings]() -> QString {
        std::vector<std::string> hosts;
        for (const auto& w : *writes) hosts.push_back(w.host);
        fleet::RunEvents events;
        // A plan's host that the table does not hold shows under its name until its MAC is read.
        const auto keyOf = [&](std::size_t i) {
          const PlannedWrite& w = (*writes)[i];
          return w.row.key().isEmpty() ? QStringLiteral("@") + QString::fromStdString(w.host) : w.row.key();
        };
        events.progress = [&](const fleet::UnitProgress& p) {
          inbox_.post(RowUpdate{keyOf(p.index), std::nullopt, rowState(p)});
        };
        if (series) {
          // Every unit read and every address checked before anything is written.
          std::vector<fleet::Changes> changes;
          for (const auto& w : *writes) changes.push_back(w.changes);
          const fleet::SeriesCheck check = fleet::check_address_series(
              fleet::plain_targets(hosts), changes, *series, runOptions(settings), kReadAttempts, events,
              [this] { return stopping(); });
          for (const auto& refusal : check.refusals) preview->refusals << qtext(refusal);
          for (std::size_t i = 0; i < writes->size(); ++i)
            if (fleet::address_at(*series, i)) (*writes)[i].changes.push_back(fleet::series_change(*series, i));
        }
        std::vector<fleet::ApplyOutcome> outcomes(writes->size());
        fleet::FleetRun run(fleet::plain_targets(hosts), runOptions(settings), events, [this] { return stopping(); });
        const fleet::RunTally tally = run.run([&](fleet::UnitContext& unit) {
          fleet::ApplyRequest request;
          request.changes = (*writes)[unit.index()].changes;
          request.identity = (*writes)[unit.index()].identity;
          request.dry_run = true;
          request.attempts = kReadAttempts;
          outcomes[unit.index()] = fleet::apply_settings(unit, request);
          const fleet::ApplyOutcome& o = outcomes[unit.index()];
          if (o.end == fleet::ApplyOutcome::End::DryRun)
            return fleet::UnitVerdict{fleet::UnitStatus::Ok,
                                      "previewed: " + std::to_string(o.changed.size()) +
                                          (o.changed.size() == 1 ? " change" : " changes")};
          return writeVerdict(o, (*writes)[unit.index()].identity);
        });
        const QDateTime seen = QDateTime::currentDateTimeUtc();
        for (std::size_t i = 0; i < writes->size(); ++i) {
          PreviewUnit unit = previewUnit(outcomes[i], writeVerdict(outcomes[i], (*writes)[i].identity));
          PlannedWrite& w = (*writes)[i];
          if (w.row.key().isEmpty()) {
            // A plan's host that the table did not hold: a row of its own, by its MAC once read.
            const QString provisional = keyOf(i);
            w.row.unit.address = outcomes[i].before.silent ? QString::fromStdString(w.host) : unitAddress(w.host);
            w.row.unit.key = unit.mac.isEmpty() ? provisional : unit.mac;
            w.row.unit = afterRead(w.row.unit, outcomes[i].before, seen);
            inbox_.post(RowUpdate{w.row.key(), w.row, std::nullopt, provisional});
          }
          unit.key = w.row.key();
          unit.host = QString::fromStdString(w.host);
          if (!unit.writable()) w.changes.clear();
          preview->units.push_back(std::move(unit));
        }
        return QStringLiteral("Preview of %1: %2 would change; nothing written.")
            .arg(tally.units)
            .arg(preview->writableUnits());
      },
      [this, writes, preview] {
        planned_ = writes;
        emit previewReady(*preview);
      });
  return {};
}

QString FleetSession::write(const RunSettings& settings) {
  if (busy_) return QStringLiteral("A run is going on.");
  if (!planned_) return QStringLiteral("Nothing to write: preview first.");
  std::vector<PlannedWrite> writes;
  for (const PlannedWrite& w : *planned_)
    if (!w.changes.empty()) writes.push_back(w);
  planned_.reset();
  if (writes.empty()) return QStringLiteral("Nothing to write: no unit would change.");
  // Every write command is recorded before it goes out: without the log, nothing is sent.
  auto opened = fleet::AuditLog::open(fleet::AuditLog::default_path(), "veltra-fleet");
  if (!opened) return qtext(opened.error()) + QStringLiteral("; nothing was written.");
  std::shared_ptr<fleet::AuditLog> audit = std::move(*opened);
  start([this, writes = std::move(writes), audit, settings]() -> QString {
    std::vector<std::string> hosts;
    for (const auto& w : writes) hosts.push_back(w.host);
    fleet::RunEvents events;
    events.progress = [&](const fleet::UnitProgress& p) {
      inbox_.post(RowUpdate{writes[p.index].row.key(), std::nullopt, rowState(p)});
    };
    fleet::FleetRun run(fleet::plain_targets(hosts), runOptions(settings), events, [this] { return stopping(); });
    fleet::InventoryNotes notes;
    const fleet::RunTally tally = run.run([&](fleet::UnitContext& unit) {
      const PlannedWrite& w = writes[unit.index()];
      fleet::ApplyRequest request;
      request.changes = w.changes;
      request.identity = w.identity;
      request.verify = true;
      request.attempts = kReadAttempts;
      request.audit = audit.get();
      request.notes = &notes;
      const auto recorded = fleet::apply_settings_recorded(unit, request);
      if (!recorded) return fleet::UnitVerdict{fleet::UnitStatus::Failed, recorded.error()};
      const fleet::ApplyOutcome& outcome = *recorded;
      if (outcome.read_back == fleet::ApplyOutcome::ReadBack::Done) {
        // The row shows what the unit holds now.
        UnitRow row = w.row;
        row.unit = afterRead(row.unit, outcome.after, QDateTime::currentDateTimeUtc());
        inbox_.post(RowUpdate{row.key(), std::move(row), std::nullopt});
      }
      return writeVerdict(outcome, w.identity);
    });
    QString summary =
        QStringLiteral("Wrote to ") + tallyText(tally) + QStringLiteral("; every write command is in the audit log.");
    if (auto kept = notes.remember(fleet::default_inventory_path()); !kept) summary += QStringLiteral(" ") + qtext(kept.error());
    return summary;
  });
  return {};
}

}  // namespace veltra::fleet_window

// The fleet session's apply: the form's check, the preview (a dry run on
// every unit) and the write of what the preview showed.
#include <QHostAddress>
#include <algorithm>
#include <memory>
#include <mutex>

#include "fleet/audit/audit_log.h"
#include "fleet/inventory/inventory_store.h"
#include "fleet/run/read_units.h"
#include "fleet/write/address_plan.h"
#include "fleet/write/address_series.h"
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

Result<void, QString> FleetSession::checkApply(const ApplyInput& input, int selectedUnits) {
  auto checked = checkApplyInput(input, selectedUnits);
  if (!checked) return fail(qtext(checked.error()));
  checked_ = std::make_shared<const CheckedApply>(std::move(*checked));
  return {};
}

Result<void, QString> FleetSession::preview(std::vector<UnitRow> targets, std::vector<UnitRow> table,
                                            const RunSettings& settings) {
  if (busy_) return fail(QStringLiteral("A run is going on."));
  if (!checked_) return fail(QStringLiteral("Nothing to apply."));
  // The units and their changes: the selected ones, or a plan's own hosts.
  auto writes = std::make_shared<std::vector<PlannedWrite>>();
  std::vector<UnitRow> offline;
  if (checked_->source == ApplyInput::Source::Plan) {
    for (const fleet::UnitTarget& target : checked_->planTargets) {
      // The row of the unit the plan means: by its MAC where the plan names
      // one, else the row at its host; none, and it gets one once read.
      const QString host = QString::fromStdString(target.host);
      const auto row = std::find_if(table.begin(), table.end(), [&](const UnitRow& r) {
        if (target.mac) return r.unit.mac == QString::fromStdString(link::format_mac(*target.mac));
        return r.unit.address == host;
      });
      writes->push_back(
          {target, row != table.end() ? *row : UnitRow{}, checked_->plan.at(target.host), fleet::IdentityRule{}});
    }
  } else {
    if (targets.empty()) return fail(QStringLiteral("Select the units to change."));
    offline = withoutOffline(targets);
    if (targets.empty()) return offlineOnly(offline);
    for (const UnitRow& t : targets) writes->push_back({targetOf(t), t, checked_->changes, checked_->identity});
  }
  auto preview = std::make_shared<Preview>();
  start(
      [this, writes, preview, offline = std::move(offline), table = std::move(table), series = checked_->seriesStart,
       settings]() -> QString {
        refuse(offline);
        for (const UnitRow& row : offline) {
          PreviewUnit unit;
          unit.key = row.key();
          unit.host = row.unit.address;
          unit.mac = row.unit.mac;
          unit.problem = offlineRefusal(row);
          preview->units.push_back(std::move(unit));
        }
        std::vector<fleet::UnitTarget> units;
        for (const auto& w : *writes) units.push_back(w.target);
        fleet::RunEvents events;
        // A plan's host that the table does not hold shows under its name until its MAC is read.
        const auto keyOf = [&](std::size_t i) {
          const PlannedWrite& w = (*writes)[i];
          return w.row.key().isEmpty() ? QStringLiteral("@") + QString::fromStdString(w.target.host) : w.row.key();
        };
        events.progress = [&](const fleet::UnitProgress& p) {
          // Nothing is written: a unit read for the preview is "previewed", not done.
          RowState state = rowState(p);
          if (state.kind == RowState::Kind::Done) state.kind = RowState::Kind::Previewed;
          inbox_.post(RowUpdate{keyOf(p.index), std::nullopt, state});
        };
        if (series) {
          // Every unit read and every address checked before anything is written.
          std::vector<fleet::Changes> changes;
          for (const auto& w : *writes) changes.push_back(w.changes);
          const fleet::SeriesCheck check = fleet::check_address_series(
              units, changes, *series, runOptions(settings), kReadAttempts, events, [this] { return stopping(); });
          for (const auto& refusal : check.refusals) preview->refusals << qtext(refusal);
          for (std::size_t i = 0; i < writes->size(); ++i)
            if (fleet::address_at(*series, i)) (*writes)[i].changes.push_back(fleet::series_change(*series, i));
        }
        std::vector<fleet::ApplyOutcome> outcomes(writes->size());
        fleet::FleetRun run(units, runOptions(settings), events, [this] { return stopping(); });
        const fleet::RunTally tally = run.run([&](fleet::UnitContext& unit) {
          fleet::ApplyRequest request;
          request.changes = (*writes)[unit.index()].changes;
          request.identity = (*writes)[unit.index()].identity;
          request.dry_run = true;
          request.attempts = kReadAttempts;
          // A dry run records nothing, so nothing refuses it.
          outcomes[unit.index()] = fleet::apply_settings(unit, request).value();
          const fleet::ApplyOutcome& o = outcomes[unit.index()];
          if (o.end == fleet::ApplyOutcome::End::DryRun)
            return fleet::UnitVerdict{fleet::UnitStatus::Ok, std::to_string(o.changed.size()) +
                                                                 (o.changed.size() == 1 ? " change would be written"
                                                                                        : " changes would be written")};
          return writeVerdict(o, (*writes)[unit.index()].identity);
        });
        const QDateTime seen = QDateTime::currentDateTimeUtc();
        std::vector<RowUpdate> answerers;
        for (std::size_t i = 0; i < writes->size(); ++i) {
          PreviewUnit unit = previewUnit(outcomes[i], writeVerdict(outcomes[i], (*writes)[i].identity));
          PlannedWrite& w = (*writes)[i];
          if (outcomes[i].end == fleet::ApplyOutcome::End::OtherUnit) {
            // Its unit is not at its address: the row keeps its own facts, and the one that answered has its own row.
            UnitRow asked = w.row;
            if (asked.key().isEmpty()) asked.unit.address = unitAddress(w.target.host);
            std::vector<RowUpdate> rows = otherUnitAnswered(asked, outcomes[i].before, table, seen);
            if (!rows.empty() && !w.row.key().isEmpty()) inbox_.post(rows.front());
            if (rows.size() > 1) answerers.insert(answerers.end(), rows.begin() + 1, rows.end());
          } else if (w.row.key().isEmpty()) {
            // A plan's host that the table did not hold: a row of its own, by its MAC once read.
            const QString provisional = keyOf(i);
            w.row.unit.address =
                outcomes[i].before.silent ? QString::fromStdString(w.target.host) : unitAddress(w.target.host);
            w.row.unit.key = unit.mac.isEmpty() ? provisional : unit.mac;
            w.row.unit = afterRead(w.row.unit, outcomes[i].before, seen);
            inbox_.post(RowUpdate{w.row.key(), w.row, std::nullopt, provisional});
          }
          unit.key = w.row.key().isEmpty() ? keyOf(i) : w.row.key();
          unit.host = QString::fromStdString(w.target.host);
          // What the operator sees previewed is what gets written, to that unit: the write confirms its MAC.
          if (!unit.mac.isEmpty() && !w.target.mac) w.target.mac = link::parse_mac(unit.mac.toStdString());
          if (!unit.writable()) w.changes.clear();
          preview->units.push_back(std::move(unit));
        }
        if (!answerers.empty()) inbox_.post(std::move(answerers));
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

Result<void, QString> FleetSession::write(const RunSettings& settings, std::vector<UnitRow> table) {
  if (busy_) return fail(QStringLiteral("A run is going on."));
  if (!planned_) return fail(QStringLiteral("Nothing to write: preview first."));
  std::vector<PlannedWrite> writes;
  for (const PlannedWrite& w : *planned_)
    if (!w.changes.empty()) writes.push_back(w);
  planned_.reset();
  if (writes.empty()) return fail(QStringLiteral("Nothing to write: no unit would change."));
  // Every write command is recorded before it goes out: without the log, nothing is sent.
  auto opened = fleet::AuditLog::open(fleet::AuditLog::default_path(), "veltra-fleet");
  if (!opened) return fail(qtext(opened.error()) + QStringLiteral("; nothing was written."));
  std::shared_ptr<fleet::AuditLog> audit = std::move(*opened);
  auto found = std::make_shared<std::optional<std::vector<fleet::Finding>>>();
  start(
      [this, writes = std::move(writes), audit, settings, table = std::move(table), found]() -> QString {
        std::vector<fleet::UnitTarget> units;
        for (const auto& w : writes) units.push_back(w.target);
        fleet::RunEvents events;
        events.progress = [&](const fleet::UnitProgress& p) {
          inbox_.post(RowUpdate{writes[p.index].row.key(), std::nullopt, rowState(p)});
        };
        // Each unit as read back, by its place in the run; each worker fills its own.
        std::vector<std::optional<fleet::InventoryUnit>> readBack(writes.size());
        fleet::FleetRun run(units, runOptions(settings), events, [this] { return stopping(); });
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
          const auto recorded = fleet::apply_settings(unit, request);
          if (!recorded) return fleet::UnitVerdict{fleet::UnitStatus::Failed, recorded.error()};
          const fleet::ApplyOutcome& outcome = *recorded;
          if (outcome.read_back == fleet::ApplyOutcome::ReadBack::Done) {
            // The row shows what the unit holds now.
            UnitRow row = w.row;
            row.unit = afterRead(row.unit, outcome.after, QDateTime::currentDateTimeUtc());
            readBack[unit.index()] = row.unit;
            inbox_.post(RowUpdate{row.key(), std::move(row), std::nullopt});
          }
          return writeVerdict(outcome, w.identity);
        });
        // What was written may mend or make a finding about any unit (a STATIC_IP
        // now shared, an address now inside its subnet): all of them look again.
        QHash<QString, fleet::InventoryUnit> updated;
        for (std::size_t i = 0; i < writes.size(); ++i)
          if (readBack[i]) updated.insert(writes[i].row.key(), *readBack[i]);
        if (!updated.isEmpty()) {
          std::vector<fleet::Finding> now;
          inbox_.post(refreshedTable(table, updated, now));
          *found = std::move(now);
        }
        QString summary = tallyText(tally, QStringLiteral("written and confirmed")) +
                          QStringLiteral("; every write command is in the audit log.");
        if (auto kept = notes.remember(fleet::default_inventory_path()); !kept)
          summary += QStringLiteral(" ") + qtext(kept.error());
        return summary;
      },
      [this, found] {
        if (*found) findings_ = **found;
      });
  return {};
}

}  // namespace veltra::fleet_window

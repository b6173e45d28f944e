/*
 * Runs the fleet window's long operations, find and read, on one worker thread and posts their
 * rows to the RowInbox as they go. It also answers quick requests directly: export, audit records
 * and the remembered table. find() and read() check busy_ and their input on the caller's thread.
 * They then hand start() two callbacks: work that returns a summary text, and an ended callback
 * that copies the findings into findings_. When the work returns, a queued call on the session's
 * thread joins the worker, clears busy_, flushes the inbox and emits runEnded. stop() only sets
 * the flag that the work polls through stopping().
 */
#include "fleet_window/fleet_session.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QMetaObject>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <set>

#include "fleet/audit/audit_log.h"
#include "fleet/audit/audit_reading.h"
#include "fleet/input/host_list.h"
#include "fleet/input/input_file.h"
#include "fleet/inventory/inventory_diff.h"
#include "fleet/inventory/inventory_report.h"
#include "fleet/inventory/inventory_store.h"
#include "fleet/sweep/sweep_targets.h"
#include "fleet_window/apply_run.h"
#include "fleet_window/input_path.h"
#include "fleet_window/row_facts.h"
#include "fleet_window/row_inbox.h"
#include "link/net/discovery.h"
#include "link/net/udp_client.h"

namespace veltra::fleet_window {
namespace {

// As veltra: a sweep waits a second after its last query.
constexpr int kSweepWaitMs = 1000;

QString qtext(const std::string& text) { return QString::fromStdString(text); }

// The ranges field: CIDR or from-to ranges split by commas or blanks, read
// as veltra reads --range; the window cannot force a large one.
Result<std::vector<fleet::AddressRange>> parsedRanges(const QString& text) {
  auto ranges = fleet::parse_ranges(text.toStdString(), false);
  if (!ranges) {
    // A range that is too large is recognised by searching the library's message text, and the
    // user is told how to split it.
    const bool too_large = ranges.error().find("more than a /16") != std::string::npos;
    return fail("Ranges: " + ranges.error() + (too_large ? "; split it into ranges of a /16 or less" : ""));
  }
  return ranges;
}

// The host list file, read and checked as veltra reads --hosts.
Result<std::vector<std::string>> listedHosts(const QString& path) {
  // A blank path means no host list, which is not an error.
  if (path.trimmed().isEmpty()) return std::vector<std::string>{};
  const fleet::InputPath file = inputPath(path.trimmed());
  auto targets = fleet::read_host_list(file);
  if (!targets) return fail("Host list: " + targets.error());
  // A file that can be read but names no host is refused.
  if (targets->empty()) return fail("Host list " + file.name + ": names no host");
  // Repeated targets are merged before they become host names.
  return fleet::target_hosts(fleet::unique_targets(*targets));
}

}  // namespace

// Only the timeout and the failure limit come from the window. Every other option keeps its
// default.
fleet::RunOptions runOptions(const RunSettings& settings) {
  fleet::RunOptions options;
  options.timeout_ms = settings.timeoutMs;
  options.rules.max_failures = settings.maxFailures;
  return options;
}

FleetSession::FleetSession(RowInbox& inbox, QObject* parent) : QObject(parent), inbox_(inbox) {}

// The join waits until the work notices stop_, so the work must keep polling stopping().
FleetSession::~FleetSession() {
  stop();
  if (worker_.joinable()) worker_.join();
}

void FleetSession::stop() { stop_ = true; }

void FleetSession::start(std::function<QString()> work, std::function<void()> ended) {
  // A finished run may not have been joined yet if its queued call has not run, so it is joined
  // here before the thread object is reused.
  if (worker_.joinable()) worker_.join();
  stop_ = false;
  // busy_ is set on the caller's thread before the worker exists, so a second find() or read() is
  // refused at once.
  busy_ = true;
  worker_ = std::thread([this, work = std::move(work), ended = std::move(ended)]() mutable {
    QString summary;
    try {
      // Only std::exception is caught. Its text, read as local 8-bit, becomes the summary.
      summary = work();
    } catch (const std::exception& e) {
      // A socket the system refused, a lookup that failed: the run ends with the reason.
      summary = QStringLiteral("The run ended: ") + QString::fromLocal8Bit(e.what());
    }
    // The result goes back through a queued call, so busy_, findings_ and the signal are handled
    // on the session's own thread, not on the worker.
    QMetaObject::invokeMethod(
        this,
        [this, summary, ended = std::move(ended)] {
          if (worker_.joinable()) worker_.join();
          busy_ = false;
          // Flushing before ended() and runEnded lets every row show its final state before the
          // summary appears.
          inbox_.flush();  // every unit's last state before the summary
          if (ended) ended();
          emit runEnded(summary);
        },
        Qt::QueuedConnection);
  });
}

Result<void, QString> FleetSession::find(const FindInput& input, std::vector<UnitRow> table,
                                         const RunSettings& settings) {
  if (busy_) return fail(QStringLiteral("A run is going on."));
  auto ranges = parsedRanges(input.ranges);
  if (!ranges) return fail(qtext(ranges.error()));
  auto hosts = listedHosts(input.hostList);
  if (!hosts) return fail(qtext(hosts.error()));
  auto plan = std::make_shared<fleet::SweepPlan>();
  plan->ranges = std::move(*ranges);
  plan->wait_ms = kSweepWaitMs;
  // The adapters' error is reported only when nothing else is left to ask; with ranges or hosts
  // the find goes on without broadcasts.
  if (input.everyAdapter) {
    if (auto added = fleet::add_adapter_broadcasts(*plan, QStringLiteral("all"));
        !added && plan->ranges.empty() && hosts->empty())
      return fail(qtext(added.error()));
  }
  if (plan->ranges.empty() && hosts->empty() && plan->broadcasts.empty())
    return fail(QStringLiteral("Nothing to ask: tick \"Every adapter\", type a range or choose a host list."));

  // found is filled on the worker and read in ended(), which runs only after the worker has been
  // joined.
  auto found = std::make_shared<std::vector<fleet::Finding>>();
  start(
      [this, plan, names = std::move(*hosts), table = std::move(table), settings, found]() -> QString {
        // Host names join the plan inside the work. If that fails, the run ends before any query
        // is sent.
        if (auto named = fleet::add_named_units(*plan, names); !named)
          return qtext(named.error()) + QStringLiteral("; nothing was asked.");
        const QString path = fleet::default_inventory_path();
        const fleet::RememberedInventory last = fleet::load_inventory(path, true);

        // Units appear as they answer: under the row that already has their
        // address, or under their address until their MAC is read. The row
        // at an address is only where the answer is shown while it is read:
        // once the MAC is known, the unit's facts go to its own row.
        const QHash<QString, QString> known = keysByAddress(table);
        // The answers' positions are the indexes used later: progress p.index and units[i] are
        // both looked up in keys by position.
        std::vector<QString> keys;  // by the order of answers, as the reads go
        net::UdpClient client;
        client.set_broadcast_enabled(!plan->broadcasts.empty());
        const QDateTime seen = QDateTime::currentDateTimeUtc();
        const fleet::SweepReport swept = fleet::sweep(
            client, *plan, [this] { return !stopping(); },
            [&](const net::Responder& r) {
              const QString address = r.address.toString();
              const QString key = known.value(address, QLatin1Char('@') + address);
              keys.push_back(key);
              // A row that already has this address only changes its state. Its facts wait for the
              // read.
              if (known.contains(address)) {
                inbox_.post(RowUpdate{key, std::nullopt, RowState{RowState::Kind::Waiting}});
                return;
              }
              UnitRow row;
              row.unit = fleet::inventory_unit(r, nullptr, seen);
              row.unit.key = key;
              row.state.kind = RowState::Kind::Waiting;
              inbox_.post(RowUpdate{key, row, std::nullopt});
            });

        fleet::RunEvents events;
        // One slot per answer, written only when that unit's phase is Finished. A unit that never
        // finishes keeps a default RowState.
        std::vector<RowState> ended(keys.size());  // by index; each unit's worker writes its own
        events.progress = [&](const fleet::UnitProgress& p) {
          const RowState state = rowState(p);
          if (p.phase == fleet::UnitPhase::Finished) ended[p.index] = state;
          inbox_.post(RowUpdate{keys[p.index], std::nullopt, state});
        };
        const auto units = fleet::take_inventory(swept.found, runOptions(settings), kReadAttempts, events,
                                                 [this] { return stopping(); });
        // Both the comparison and the merge get this test of which addresses the plan covered.
        const auto looked = [&plan](std::uint32_t a) { return plan->covers(a); };
        const fleet::Inventory before = last.inventory.value_or(fleet::Inventory{});
        const auto changes = fleet::compare_inventories(before, units, looked);
        *found = fleet::find_problems(units);
        // A stopped find keeps only this run's units with the old inventory's time, and the early
        // return further down means it is never saved.
        const fleet::Inventory merged =
            stopping() ? fleet::Inventory{before.time, units}
                       : fleet::merged_inventory(before, units, looked, QDateTime::currentDateTimeUtc());
        // Each unit found, by its final key: the row it was shown under while
        // it was read, and how its read ended.
        QHash<QString, std::size_t> indexOf;
        for (std::size_t i = 0; i < units.size(); ++i) indexOf.insert(units[i].key, i);
        std::vector<RowUpdate> rows;
        QSet<QString> reported;
        for (fleet::ReportRow& r : fleet::report_rows(merged, changes, *found)) {
          UnitRow row{std::move(r.unit), std::move(r.findings), std::move(r.change), {}};
          const QString key = row.key();
          reported.insert(key);
          // Units from the remembered inventory that were not read in this run get a default
          // state.
          std::optional<RowState> state = RowState{};  // offline, or not asked: no state of this run
          QString replaces;
          // A unit read in this run takes its ended state, and it may take over the row it was
          // shown under.
          if (const auto at = indexOf.constFind(key); at != indexOf.cend()) {
            state = ended[*at];
            // Only a row listed by its address gives way to the unit's own; a
            // unit's row never becomes another unit's.
            if (keys[*at].startsWith(QLatin1Char('@'))) replaces = keys[*at];
          }
          rows.push_back(RowUpdate{key, std::move(row), state, replaces});
        }
        // A row another unit answered for while it was found: its own unit did not answer there.
        for (std::size_t i = 0; i < units.size(); ++i) {
          if (keys[i].startsWith(QLatin1Char('@')) || keys[i] == units[i].key || indexOf.contains(keys[i])) continue;
          if (reported.contains(keys[i])) continue;
          const auto row =
              std::find_if(table.begin(), table.end(), [&](const UnitRow& r) { return r.key() == keys[i]; });
          // Only rows in the table given to find() can be marked. Their facts are kept and only
          // online is cleared.
          if (row == table.end()) continue;
          UnitRow gone = *row;
          gone.unit.online = false;
          rows.push_back(RowUpdate{keys[i], std::move(gone), RowState{}});
        }
        // All final rows go as one batch, so the model announces them together.
        inbox_.post(std::move(rows));

        QString summary = qtext(fleet::inventory_summary(
            units, found->size(), changes, last.inventory ? std::optional<QDateTime>(before.time) : std::nullopt));
        if (!last.problem.isEmpty()) {
          summary += QStringLiteral("; the remembered inventory could not be read (%1)").arg(last.problem);
          if (!last.kept_aside.isEmpty())
            summary += QStringLiteral(", kept aside as ") + QDir::toNativeSeparators(last.kept_aside);
        }
        // Returning here skips both the unsent count and the save.
        if (stopping()) return summary + QStringLiteral("; stopped, nothing remembered");
        if (swept.unsent > 0)
          summary += QStringLiteral("; %1 could not be sent: %2")
                         .arg(countText(swept.unsent, "query", "queries"), qtext(swept.unsent_reason));
        // When may_replace is false, the merged inventory is not saved.
        if (!last.may_replace) return summary;
        if (auto saved = fleet::save_inventory(path, merged); !saved)
          return summary + QStringLiteral("; ") + qtext(saved.error());
        return summary;
      },
      [this, found] { findings_ = *found; });
  return {};
}

Result<void, QString> FleetSession::read(std::vector<UnitRow> targets, std::vector<UnitRow> table,
                                         const RunSettings& settings) {
  if (busy_) return fail(QStringLiteral("A run is going on."));
  if (targets.empty()) return fail(QStringLiteral("Select the units to read."));
  // Offline units are moved out of targets. If none is left, nothing is sent and the refusal names
  // how many were offline.
  std::vector<UnitRow> offline = withoutOffline(targets);
  if (targets.empty()) return offlineOnly(offline);
  auto found = std::make_shared<std::vector<fleet::Finding>>();
  start(
      [this, targets = std::move(targets), offline = std::move(offline), table = std::move(table), settings,
       found]() -> QString {
        // Offline units are marked failed first, and the tally starts from them.
        fleet::RunTally tally = refuse(offline);
        std::vector<fleet::UnitTarget> units;
        for (const UnitRow& t : targets) units.push_back(targetOf(t));
        fleet::RunEvents events;
        events.progress = [&](const fleet::UnitProgress& p) {
          // p.index is a position in targets, not in the offline list.
          inbox_.post(RowUpdate{targets[p.index].key(), std::nullopt, rowState(p)});
        };
        const auto readings =
            fleet::read_units(units, runOptions(settings), kReadAttempts, events, [this] { return stopping(); });
        tally.units += targets.size();
        const QDateTime seen = QDateTime::currentDateTimeUtc();
        QHash<QString, fleet::InventoryUnit> updated;
        std::vector<RowUpdate> answerers;  // units that answered where another was asked
        for (std::size_t i = 0; i < targets.size(); ++i) {
          ++tally.count[static_cast<int>(readings[i].verdict.status)];
          if (!readings[i].other_unit) {
            // A unit that answered as itself gets its row updated from the read.
            updated.insert(targets[i].key(), afterRead(targets[i].unit, readings[i].read, seen));
            continue;
          }
          std::vector<RowUpdate> rows = otherUnitAnswered(targets[i], readings[i].read, table, seen);
          if (rows.empty()) continue;
          // The first row returned belongs to the unit that was asked. It is set only if that key
          // has not been updated yet, so a unit's own read is never replaced by this.
          if (!updated.contains(rows.front().key)) updated.insert(rows.front().key, rows.front().unit->unit);
          answerers.insert(answerers.end(), rows.begin() + 1, rows.end());
        }
        // Where units swapped places, each is seen at the other's address: being seen wins over being missed.
        for (const RowUpdate& a : answerers) updated.insert(a.key, a.unit->unit);
        // The findings look at the whole table with what was read now.
        inbox_.post(refreshedTable(table, updated, *found));
        return tallyText(tally, QStringLiteral("read"));
      },
      [this, found] { findings_ = *found; });
  return {};
}

std::vector<UnitRow> FleetSession::withoutOffline(std::vector<UnitRow>& targets) {
  std::vector<UnitRow> offline;
  std::vector<UnitRow> online;
  // Each row is moved into one of the two lists, and the online ones keep their order.
  for (UnitRow& t : targets) (t.unit.online ? online : offline).push_back(std::move(t));
  targets = std::move(online);
  return offline;
}

Failure<QString> FleetSession::offlineOnly(const std::vector<UnitRow>& offline) {
  // The text is singular for one unit and gives the count for more.
  if (offline.size() == 1)
    return fail(QStringLiteral(
        "The selected unit is offline: the last find did not see it. Find it again first; nothing was sent."));
  return fail(
      QStringLiteral("The %1 selected units are offline: the last find did not see them. Find them again first; "
                     "nothing was sent.")
          .arg(offline.size()));
}

fleet::RunTally FleetSession::refuse(const std::vector<UnitRow>& offline) {
  fleet::RunTally tally;
  std::vector<RowUpdate> states;
  for (const UnitRow& row : offline)
    states.push_back(
        RowUpdate{row.key(), std::nullopt, RowState{RowState::Kind::Failed, 0, 0, 0, offlineRefusal(row)}});
  inbox_.post(std::move(states));
  tally.units = offline.size();
  tally.count[static_cast<int>(fleet::UnitStatus::Failed)] = offline.size();
  return tally;
}

Result<void, QString> FleetSession::exportRows(const QString& path, const std::vector<UnitRow>& rows) const {
  std::vector<fleet::ReportRow> report;
  std::set<QString> keys;
  for (const UnitRow& row : rows) {
    report.push_back({row.unit, row.change, row.findings});
    keys.insert(row.key());
  }
  fleet::sort_report_rows(report);
  // The suffix is compared in lower case, so "fleet.CSV" exports as CSV.
  const QString suffix = QFileInfo(path).suffix().toLower();
  QByteArray bytes;
  if (suffix == QLatin1String("csv")) {
    bytes = QByteArray::fromStdString(fleet::csv_report(report));
  } else if (suffix == QLatin1String("json")) {
    std::vector<fleet::Finding> about;
    // A finding is included when any of its keys belongs to an exported row. These findings come
    // from the last run that ended.
    for (const auto& f : findings_)
      if (std::any_of(f.keys.begin(), f.keys.end(), [&](const QString& k) { return keys.count(k) > 0; }))
        about.push_back(f);
    bytes = fleet::json_report(report, about, QDateTime::currentDateTimeUtc());
  } else {
    return fail(QStringLiteral("The file's name must end in .csv or .json."));
  }
  if (auto saved = fleet::save_report(QDir::toNativeSeparators(path).toStdString(), bytes); !saved)
    return fail(qtext(saved.error()));
  return {};
}

QString FleetSession::auditPath() { return fleet::AuditLog::default_path(); }

// Without about, every readable record is listed. With it, only records about those units are
// listed; an empty selection therefore lists none.
Result<AuditListing, QString> FleetSession::auditRecords(const std::optional<std::vector<UnitRow>>& about) const {
  const auto reading = fleet::read_audit(auditPath(), {});
  if (!reading) return fail(qtext(reading.error()));
  AuditListing listing;
  listing.unreadable = reading->unreadable;
  // A unit is its MAC: its records follow it from address to address. A
  // record that names no MAC is about whatever answered at its host.
  QSet<QString> macs;
  QSet<QString> addresses;
  if (about)
    for (const UnitRow& row : *about) {
      // MACs are compared in upper case on both sides, so "aa:bb" in a record matches "AA:BB" in
      // the table.
      if (!row.unit.mac.isEmpty()) macs.insert(row.unit.mac.toUpper());
      addresses.insert(row.unit.address);
    }
  for (const QJsonObject& r : reading->records) {
    if (about) {
      const QString mac = r.value(QStringLiteral("mac")).toString().toUpper();
      // A record with a MAC is matched by that MAC. A record without one is matched by its host
      // against the selected units' addresses.
      if (mac.isEmpty() ? !addresses.contains(r.value(QStringLiteral("host")).toString()) : !macs.contains(mac))
        continue;
    }
    listing.lines << qtext(fleet::audit_line_text(r));
  }
  return listing;
}

Result<RememberedTable, QString> FleetSession::rememberedTable() const {
  // Unlike find(), this does not say a faulty inventory may be replaced; a read problem ends in an
  // error message.
  const fleet::RememberedInventory last = fleet::load_inventory(fleet::default_inventory_path(), false);
  if (!last.problem.isEmpty())
    return fail(QStringLiteral("The remembered inventory could not be read (%1); Find (F5) starts a new one.")
                    .arg(last.problem));
  RememberedTable table;
  // With no remembered inventory, the table is empty and its time is left unset.
  if (!last.inventory) return table;
  table.time = last.inventory->time;
  std::vector<fleet::InventoryUnit> online;
  for (const auto& u : last.inventory->units)
    if (u.online) online.push_back(u);
  // Findings are worked out from the online units only, but every remembered unit, offline ones
  // too, still gets a row.
  const auto found = fleet::find_problems(online);
  for (fleet::ReportRow& r : fleet::report_rows(*last.inventory, {}, found))
    table.rows.push_back(UnitRow{std::move(r.unit), std::move(r.findings), std::nullopt, {}});
  return table;
}

}  // namespace veltra::fleet_window

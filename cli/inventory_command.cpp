// inventory: every unit found, its settings, what is wrong with the fleet and
// what changed since the last run.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include "cli/commands.h"
#include "cli/discovery_options.h"
#include "cli/json_line.h"
#include "cli/output_file.h"
#include "cli/stop.h"
#include "cli/unit_command.h"
#include "fleet/inventory/inventory.h"
#include "fleet/inventory/inventory_diff.h"
#include "fleet/inventory/inventory_findings.h"
#include "fleet/inventory/inventory_metrics.h"
#include "fleet/inventory/inventory_report.h"
#include "fleet/inventory/inventory_store.h"
#include "fleet/run/writable_path.h"
#include "fleet/unit/unit_values.h"
#include "link/net/latin1.h"

namespace veltra::cli {
namespace {

using fleet::InventoryUnit;
using fleet::shown_value;
using fleet::UnitChange;

// Unit texts hold each byte as the character of that number; shown by the one text rule.
std::string shown_text(const QString& unit_text) {
  // The Qt string holds one byte per character, so to_latin1 turns it back into those bytes before
  // the shared display rule is applied.
  return net::shown_unit_text(net::to_latin1(unit_text)).toStdString();
}

// Builds the settings column as key=value pairs in settings_in_load_order, skipping keys the unit
// lacks, then adds a parenthesised note naming the settings that got no reply.
std::string settings_text(const InventoryUnit& u) {
  // A unit never read has no settings to list, so the reason fills the whole column.
  if (!u.read) return "settings not read: no response";
  std::string out;
  for (const auto& info : link::settings_in_load_order()) {
    const QString key = net::from_latin1(info.key);
    if (!u.settings.contains(key)) continue;
    // A space goes in only before the second and later pairs, so two settings give "a=1 b=2".
    out += (out.empty() ? "" : " ") + std::string(info.key) + "=" + shown_value(u.settings.value(key));
  }
  // The last-known remark is added only when the unit was asked and online in this run.
  if (!u.missing.isEmpty())
    out += " (no reply for " + u.missing.join(QStringLiteral(", ")).toStdString() +
           (u.asked && u.online ? "; values shown for them are the last known" : "") + ")";
  return out;
}

// An empty MAC shows as "-", so the tab-separated line keeps the same number of columns.
std::string mac_of(const InventoryUnit& u) { return u.mac.isEmpty() ? "-" : u.mac.toStdString(); }

// New and gone return at once; back and changed share the tail that lists each changed value as
// old → new.
std::string change_text(const UnitChange& c) {
  const std::string who = mac_of(c.unit) + " at " + c.unit.address.toStdString();
  switch (c.kind) {
    case UnitChange::Kind::New: return "new: " + who;
    case UnitChange::Kind::Gone: return "gone: " + who + ", offline, last seen " + fleet::report_time(c.last_seen);
    case UnitChange::Kind::Back:
    case UnitChange::Kind::Changed: break;
  }
  // Only back adds a last-seen time, and it comes before the list of values.
  std::string text = std::string(c.kind == UnitChange::Kind::Back ? "back: " : "changed: ") + who;
  if (c.kind == UnitChange::Kind::Back) text += ", last seen " + fleet::report_time(c.last_seen);
  std::string changes;
  for (const auto& v : c.changes)
    changes += (changes.empty() ? "" : ", ") + v.name.toStdString() + " " + shown_value(v.old) + " \u2192 " +
               shown_value(v.now);
  // With no value changes the line ends after the unit, as in "back: MAC at ADDRESS, last seen T".
  return changes.empty() ? text : text + ": " + changes;
}

// -o: CSV or JSON as --format says, or else by the name's ending; nothing
// when neither tells (standard output, a device).
std::optional<std::string> report_format(const std::string& path, const std::string& format) {
  // An explicit --format wins over the file's suffix, and both are lower-cased, so "OUT.CSV" gives
  // "csv".
  const QString suffix = format.empty() ? QFileInfo(QString::fromStdString(path)).suffix().toLower()
                                        : QString::fromStdString(format).toLower();
  if (suffix == QLatin1String("csv") || suffix == QLatin1String("json")) return suffix.toStdString();
  return std::nullopt;
}

// The rows in report order, and the run's findings and changes in full.
struct Report {
  std::vector<fleet::ReportRow> rows;
  std::vector<fleet::Finding> findings;
  std::vector<UnitChange> changes;
};

Report make_report(const fleet::Inventory& merged, const std::vector<UnitChange>& changes,
                   std::vector<fleet::Finding> findings) {
  Report report;
  // The rows are built from findings before findings is moved into the report; the other order
  // would pass report_rows a moved-from list.
  report.rows = fleet::report_rows(merged, changes, findings);
  report.changes = changes;
  report.findings = std::move(findings);
  return report;
}

// Prints one line per row, then the findings, then the changes (in text mode only).
void print_report(const Report& report, bool json, Console& console) {
  for (const auto& row : report.rows) {
    const InventoryUnit& u = row.unit;
    if (json) {
      console.out(json_line(fleet::row_json(row)));
    } else if (u.asked && u.online) {
      const std::string iface = u.interface_name.isEmpty() ? "-" : u.interface_name.toStdString();
      console.out(mac_of(u) + "\t" + u.address.toStdString() + "\t" + iface + "\t" + shown_text(u.answer) + "\t" +
                  settings_text(u));
    } else {
      console.out(mac_of(u) + "\t" + u.address.toStdString() + "\t" + fleet::unit_status_name(u) + "\tlast seen " +
                  fleet::report_time(u.last_seen));
    }
  }
  for (const auto& f : report.findings) console.out(json ? json_line(f.json) : "finding: " + f.text.toStdString());
  // In JSON mode the change lines are not printed.
  if (json) return;
  for (const auto& c : report.changes) console.out(change_text(c));
}

struct InventoryOptions {
  fleet::RunOptions run;
  // One attempt more than --retries, so by default each unit gets one retry.
  int attempts = 2;
  bool json = false;
  bool remember = true;
  std::string output;
  std::string metrics;
  std::string format;  // "csv" or "json"
  // -o is standard output: the report is all it holds, without the listing.
  bool report_only = false;
};

// Returns an exit code on the first usage error and nothing when every option is valid. The later
// checks need out.output and out.metrics filled first.
std::optional<int> inventory_options(const ParsedOptions& parsed, Console& console, InventoryOptions& out) {
  auto bad = [&](const std::string& text) { return usage_error(console, text, "inventory"); };
  if (parsed.has("--jobs")) {
    // Each number is checked against its range: --jobs 0 or --jobs 5000 is a usage error.
    const auto jobs = parse_int(parsed.value("--jobs"), 1, 4096);
    if (!jobs) return bad("--jobs: expected 1 to 4096");
    out.run.jobs = *jobs;
  }
  if (parsed.has("--read-timeout")) {
    const auto ms = parse_int(parsed.value("--read-timeout"), 1, 60000);
    if (!ms) return bad("--read-timeout: expected 1 to 60000 milliseconds");
    out.run.timeout_ms = *ms;
  }
  if (parsed.has("--retries")) {
    const auto retries = parse_int(parsed.value("--retries"), 0, 10);
    if (!retries) return bad("--retries: expected 0 to 10");
    // --retries 0 gives one attempt; --retries 10 gives eleven.
    out.attempts = *retries + 1;
  }
  out.json = parsed.has("--json");
  out.remember = !parsed.has("--no-remember");
  out.output = parsed.value("--output");
  out.metrics = parsed.value("--metrics");
  // "--metrics=" counts as given but empty, so it is caught here rather than taken as absent.
  if (parsed.has("--metrics") && out.metrics.empty()) return bad("--metrics: expected a file name");
  // Standard output holds the listing or the report: metrics mixed into it would be neither.
  if (!out.metrics.empty() && output_kind(out.metrics) == OutputKind::StandardOutput)
    return bad("--metrics: standard output holds the inventory; name a file for the metrics");
  if (parsed.has("--format")) {
    // An empty path is passed, so only the --format text decides.
    if (!report_format({}, parsed.value("--format"))) return bad("--format: expected csv or json");
    // --format with no -o has no file to describe, so it is refused rather than ignored.
    if (!parsed.has("--output")) return bad("--format is the format of -o FILE, which is not given");
  }
  // Without -o there is no format to settle.
  if (!parsed.has("--output")) return std::nullopt;
  const auto format = report_format(out.output, parsed.value("--format"));
  // "-o report.txt" fails here; "-o report.txt --format csv" passes.
  if (!format) return bad("--output: the file's name must end in .csv or .json, or --format csv|json must say which");
  out.format = *format;
  out.report_only = output_kind(out.output) == OutputKind::StandardOutput;
  // With -o writing to standard output the listing is dropped, so the --json lines and the report
  // would share one stream.
  if (out.report_only && out.json) return bad("--json and -o " + out.output + " would both write standard output");
  return std::nullopt;
}

// What the remembered inventory was, said before anything else.
fleet::RememberedInventory remembered(const QString& path, bool remember, Console& console) {
  // The problem text is empty when the file was read, and then nothing is printed.
  fleet::RememberedInventory last = fleet::load_inventory(path, remember);
  const std::string shown = QDir::toNativeSeparators(path).toStdString();
  if (last.problem.isEmpty()) return last;
  std::string text = "the remembered inventory " + shown + " cannot be read (" + last.problem.toStdString() + ")";
  // Either the unreadable file was set aside, or it stays where it is; in the second case, with
  // remembering on, this run does not overwrite it.
  if (!last.kept_aside.isEmpty()) text += "; kept aside as " + QDir::toNativeSeparators(last.kept_aside).toStdString();
  else if (remember) text += "; left as it is, and this run is not remembered";
  console.err(text + "; this run counts as the first");
  return last;
}

}  // namespace

// Order matters: options and output files are checked before any unit is asked, then comes the
// sweep, then the reads and the comparison with the remembered inventory. The metrics, the report
// and the remembered inventory are written last, in that order, and only if the run was not
// stopped.
int run_inventory(const Args& args, Console& console) {
  ParsedOptions parsed;
  if (auto code = prepare_plain_command("inventory", args, console, parsed)) return *code;
  QElapsedTimer took;
  // Timing starts after command preparation, and the elapsed seconds go into the metrics.
  took.start();
  InventoryOptions chosen;
  if (auto code = inventory_options(parsed, console, chosen)) return *code;
  fleet::SweepPlan plan;
  if (auto code = sweep_plan_from(parsed, "inventory", console, plan)) return *code;

  // A report or metrics file that could not be written at the end would lose the run.
  const std::pair<const std::string&, const char*> outputs[] = {{chosen.output, "the report"},
                                                                {chosen.metrics, "the metrics file"}};
  // Only named files on disk are checked; empty names, in-place outputs and the standard streams
  // are skipped. A failure exits with kExitBadFile before any network exchange.
  for (const auto& [file, what] : outputs) {
    if (file.empty() || output_kind(file) == OutputKind::InPlace || output_kind(file) == OutputKind::StandardOutput ||
        output_kind(file) == OutputKind::StandardError)
      continue;
    if (auto writable = fleet::check_writable(file, what); !writable) {
      console.err(writable.error() + "; nothing was asked");
      return kExitBadFile;
    }
  }
  const QString path = fleet::default_inventory_path();
  // The remembered inventory is loaded before the sweep, so a problem with it is reported ahead of
  // any unit output.
  const fleet::RememberedInventory last = remembered(path, chosen.remember, console);

  // SIGTERM lets the sweep and the reads finish their step, and the run report.
  const ExchangesRunning exchanges;
  fleet::SweepReport found;
  if (auto code = run_sweep(plan, console, found)) return *code;
  report_sweep(plan, found, console);
  fleet::RunEvents events;
  events.notice = [&console](const std::string& text) { console.err(text); };
  // The lambda lets take_inventory check for a stop while it reads.
  const auto units =
      fleet::take_inventory(found.found, chosen.run, chosen.attempts, events, [] { return stop_requested(); });

  // A run stopped part of the way did not ask every address it covers: no
  // unit is called gone on its word, and nothing it found replaces a report
  // or the remembered inventory.
  const bool finished = !stop_requested();
  // An address counts as looked at only if the run finished and the plan covers it, so a stopped
  // run looks at nothing and marks no unit gone.
  const auto looked = [&plan, finished](std::uint32_t a) { return finished && plan.covers(a); };
  // With no remembered inventory the comparison starts from an empty one, so every unit found is
  // new.
  const fleet::Inventory before = last.inventory.value_or(fleet::Inventory{});
  const auto changes = fleet::compare_inventories(before, units, looked);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const fleet::Inventory merged = fleet::merged_inventory(before, units, looked, now);
  // Findings come from this run's units only, not from the offline units of the merged inventory.
  const Report report = make_report(merged, changes, fleet::find_problems(units));
  if (!chosen.report_only) print_report(report, chosen.json, console);

  // A unit counts as read only if every setting answered, so one missing key makes the run end
  // with kExitFailed.
  std::size_t read = 0;
  for (const auto& u : units)
    if (u.read && u.missing.isEmpty()) ++read;
  // The previous run's time is passed only when a remembered inventory was loaded.
  console.err(fleet::inventory_summary(units, report.findings.size(), changes,
                                       last.inventory ? std::optional<QDateTime>(before.time) : std::nullopt));

  if (!finished) {
    std::string kept = "stopped before the run was over: ";
    kept += chosen.output.empty() ? "no report written" : "no report written to " + chosen.output;
    // Its counts would pass for units gone: the metrics keep what the last whole run said.
    if (!chosen.metrics.empty()) kept += ", " + chosen.metrics + " left as it was";
    kept += chosen.remember ? ", and the remembered inventory is left as it was" : "";
    console.err(kept);
    return stop_exit_code();
  }
  // No units at all gives kExitNoResponse; five units with four fully read gives kExitFailed.
  int code = units.empty() ? kExitNoResponse : (read == units.size() ? kExitOk : kExitFailed);
  if (!chosen.metrics.empty()) {
    // Offline counts come only from addresses this run covered. The elapsed time is in
    // milliseconds, so 2500 becomes 2.5 seconds.
    const fleet::InventoryMetrics metrics{units, fleet::offline_where_looked(merged, looked), report.findings, now,
                                          static_cast<double>(took.elapsed()) / 1000.0};
    if (auto written = write_output(chosen.metrics, QByteArray::fromStdString(fleet::metrics_text(metrics)), console);
        !written) {
      console.err(written.error());
      // The report and the remembered inventory are still written after this; only the final exit
      // code records the failure.
      code = kExitFailed;
    }
  }
  if (!chosen.output.empty()) {
    const QByteArray bytes = chosen.format == "csv" ? QByteArray::fromStdString(fleet::csv_report(report.rows))
                                                    : fleet::json_report(report.rows, report.findings, now);
    if (auto written = write_output(chosen.output, bytes, console); !written) {
      // The changes of this run stay to be reported by the next one.
      console.err(written.error() + (chosen.remember ? "; the remembered inventory is left as it was" : ""));
      // Returning before the save keeps the remembered inventory as it was, so the next run
      // reports these changes again.
      return kExitFailed;
    }
  }
  // A stop that arrives during the writes still skips the save.
  if (stop_requested()) return stop_exit_code();
  // When may_replace is false, an unreadable file was left in place, so the save is skipped and
  // the run's own code is returned.
  if (!chosen.remember || !last.may_replace) return code;
  if (auto saved = fleet::save_inventory(path, merged); !saved) {
    console.err(saved.error());
    return kExitFailed;
  }
  console.err("remembered in " + QDir::toNativeSeparators(path).toStdString());
  return code;
}

}  // namespace veltra::cli

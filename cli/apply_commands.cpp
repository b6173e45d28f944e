// set and import: new values for one unit or for many, from the command
// line, a JSON settings document or a CSV plan.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "cli/address_series.h"
#include "cli/apply_job.h"
#include "cli/commands.h"
#include "cli/input_file.h"
#include "cli/settings_reading.h"
#include "cli/stop.h"
#include "cli/unit_command.h"
#include "fleet/input/csv_plan.h"
#include "fleet/input/settings_document.h"
#include "fleet/inventory/inventory_store.h"

namespace veltra::cli {
namespace {

using link::Code;

ApplyOptions apply_options(const UnitCommand& cmd) {
  ApplyOptions apply;
  apply.verify = cmd.parsed.has("--verify");
  apply.show_secrets = cmd.parsed.has("--show-secrets");
  apply.dry_run = cmd.parsed.has("--dry-run");
  return apply;
}

// Every write command is recorded before it goes out, so a run whose record
// cannot be written writes nothing; a dry run writes nothing anyway.
std::optional<int> open_audit_log(const UnitCommand& cmd, const ApplyOptions& apply,
                                  std::unique_ptr<fleet::AuditLog>& log, Console& console) {
  if (apply.dry_run) return std::nullopt;
  auto opened = fleet::AuditLog::open(fleet::AuditLog::default_path(), "veltra");
  if (!opened) return refuse_run(cmd, kExitBadFile, opened.error() + "; no unit was written", console);
  log = std::move(*opened);
  return std::nullopt;
}

// What the run wrote goes into the remembered inventory, whatever the run's
// end: an address given is taken from now on.
int remember_written(const fleet::InventoryNotes& notes, int code, Console& console) {
  if (auto kept = notes.remember(fleet::default_inventory_path()); !kept) console.err(kept.error());
  return code;
}

// Takes the KEY=VALUE arguments out of the positional ones; the rest are
// hosts. STATIC_IP=A.B.C.D+ sets series instead of a change.
Result<void> take_assignments(std::vector<std::string>& positional, Changes& changes,
                              std::optional<std::uint32_t>& series) {
  std::vector<std::string> hosts;
  for (const auto& p : positional) {
    if (p.find('=') == std::string::npos) {
      hosts.push_back(p);
      continue;
    }
    const auto start = series_start(p);
    if (!start) return fail(start.error());
    if (*start) {
      if (series ||
          std::any_of(changes.begin(), changes.end(), [](const Change& c) { return c.info.code == Code::STATIC_IP; }))
        return fail("STATIC_IP is given twice");
      series = *start;
      continue;
    }
    if (series && setting_named(p.substr(0, p.find('='))) == link::find_setting(Code::STATIC_IP))
      return fail("STATIC_IP is given twice");
    const auto change = parse_assignment(p);
    if (!change) return fail(change.error().text);
    for (const Change& c : changes)
      if (c.info.code == change->info.code) return fail(std::string(c.info.key) + " is given twice");
    changes.push_back(*change);
  }
  if (changes.empty() && !series) return fail("no KEY=VALUE given");
  positional = hosts;
  return {};
}

}  // namespace

int run_set(const Args& args, Console& console) {
  UnitCommand cmd;
  Changes changes;
  std::optional<std::uint32_t> series;
  auto take = [&](std::vector<std::string>& positional) { return take_assignments(positional, changes, series); };
  if (auto code = prepare_unit_command("set", args, console, cmd, take)) return *code;
  if (auto distinct = fleet::check_no_shared_identity(changes, cmd.targets.size()); !distinct)
    return refuse_run(cmd, kExitRefused, distinct.error(), console);
  note_command_writes();
  ApplyOptions apply = apply_options(cmd);
  std::unique_ptr<fleet::AuditLog> audit;
  if (auto code = open_audit_log(cmd, apply, audit, console)) return *code;
  apply.audit = audit.get();
  fleet::InventoryNotes notes;
  if (!apply.dry_run) apply.notes = &notes;
  if (series) return remember_written(notes, run_address_series(cmd, changes, *series, apply, console), console);
  return remember_written(
      notes,
      run_fleet(
          cmd.targets, cmd.fleet, [&](fleet::UnitContext& unit) { return apply_job(unit, cmd.fleet, changes, apply); },
          console),
      console);
}

namespace {

// Whatever a file holds that cannot be written makes it a bad file, a
// character no unit's text can hold as much as a malformed line; a plan that
// would serve one unit twice or give two one identity is a refused run.
int refused(const UnitCommand& cmd, Console& console, const ValueRefusal& refusal) {
  return refuse_run(cmd, refusal.harms_units ? kExitRefused : kExitBadFile, refusal.text, console);
}

std::string kept_note(const std::vector<Code>& kept) { return "kept the unit's own " + names_text(kept); }

bool asks_for_csv(const Args& args) {
  return std::any_of(args.begin(), args.end(),
                     [](const std::string& a) { return a == "--csv" || a.rfind("--csv=", 0) == 0; });
}

// What import writes: a CSV plan (its hosts become the command's) or a
// document; an exit code when it cannot go on.
std::optional<int> read_import_source(bool csv, const std::string& file, UnitCommand& cmd, Console& console,
                                      fleet::SettingsDocument& document, std::map<std::string, Changes>& plan) {
  const std::string source = csv ? cmd.parsed.value("--csv") : file;
  const auto hosts = cmd.parsed.all("--hosts");
  if (source == "-" && std::find(hosts.begin(), hosts.end(), "-") != hosts.end())
    return refuse_run(cmd, kExitUsage,
                      "standard input holds either the hosts (--hosts -) or the " +
                          std::string(csv ? "plan" : "document") + ", not both",
                      console);
  if (csv && !cmd.targets.empty())
    return refuse_run(cmd, kExitUsage, "with --csv the hosts come from the file", console);
  const auto text = read_named_input(source, csv ? kCsvPlan : kSettingsDocument, console.in());
  if (stopped_by_signal())
    return stopped_before_run(
        cmd, std::string("stopped while reading the ") + (csv ? "plan" : "document") + "; nothing sent", console);
  if (!text) return refused(cmd, console, ValueRefusal{text.error()});
  if (!csv) {
    auto read = fleet::document_from_text(*text, input_name(source));
    if (!read) return refused(cmd, console, read.error());
    document = std::move(*read);
    return std::nullopt;
  }
  auto read = fleet::plan_from_text(*text, input_name(source));
  if (!read) return refused(cmd, console, read.error());
  plan = std::move(read->changes);
  cmd.targets = read->targets;
  if (cmd.targets.empty()) return refuse_run(cmd, kExitBadFile, "the plan names no unit", console);
  return std::nullopt;
}

}  // namespace

int run_import(const Args& args, Console& console) {
  UnitCommand cmd;
  std::string file;
  const bool csv = asks_for_csv(args);
  auto take = [&](std::vector<std::string>& positional) -> Result<void> {
    if (csv) return {};
    if (positional.empty()) return fail("no settings file given");
    file = positional.back();
    positional.pop_back();
    return {};
  };
  if (auto code = prepare_unit_command("import", args, console, cmd, take, !csv)) return *code;
  note_command_writes();
  const bool write_identity = cmd.parsed.has("--identity");
  if (write_identity && csv)
    return refuse_run(cmd, kExitUsage, "--identity is for a JSON document; a CSV plan writes its columns as given",
                      console);
  if (write_identity && cmd.targets.size() > 1)
    return refuse_run(cmd, kExitRefused, "--identity writes one unit's MAC, STATIC_IP and HOSTNAME: give a single host",
                      console);
  fleet::SettingsDocument document;
  std::map<std::string, Changes> plan;  // host as written -> changes
  if (auto code = read_import_source(csv, file, cmd, console, document, plan)) return *code;
  // A plan is made per unit; a document belongs to the unit it came from.
  ApplyOptions apply = apply_options(cmd);
  if (write_identity && !document.unfit_identity.empty())
    return refused(cmd, console, document.unfit_identity.front().refusal);
  if (!csv && !write_identity) apply.identity = fleet::identity_rule(document);
  std::unique_ptr<fleet::AuditLog> audit;
  if (auto code = open_audit_log(cmd, apply, audit, console)) return *code;
  apply.audit = audit.get();
  fleet::InventoryNotes notes;
  if (!apply.dry_run) apply.notes = &notes;
  const bool single = cmd.targets.size() == 1;
  std::once_flag kept_said;
  const int code = run_fleet(
      cmd.targets, cmd.fleet,
      [&](fleet::UnitContext& unit) {
        const Changes& changes = csv ? plan.at(unit.host()) : document.changes;
        std::vector<Code> kept;
        UnitResult r = apply_job(unit, cmd.fleet, changes, apply, &kept);
        if (kept.empty() || (r.json.value("written").toInt() == 0 && !apply.dry_run)) return r;
        if (single) {
          r.lines.insert(r.lines.begin(), kept_note(kept));
        } else {
          std::call_once(kept_said,
                         [&] { console.err(kept_note(kept) + " on every unit the document does not come from"); });
        }
        return r;
      },
      console);
  return remember_written(notes, code, console);
}

}  // namespace veltra::cli

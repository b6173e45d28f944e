/*
 * Turns the fleet runner's progress events into printed lines and an exit code. A job hands its
 * UnitResult to keep(), which stores it by unit index. When the runner reports that index
 * Finished, the handler from events() takes the stored result (or builds one from the verdict),
 * records its status and prints it through report(). finish() must come after the run: it prints
 * the held-back stop line and the summary, writes --failed-hosts and picks the exit code.
 */
#include "cli/run_printer.h"

#include <optional>

#include "cli/json_line.h"
#include "cli/output_file.h"
#include "cli/stop.h"
#include "fleet/input/host_list.h"
#include "link/core/hex.h"

namespace veltra::cli {
namespace {

std::string units_text(std::size_t n) { return std::to_string(n) + (n == 1 ? " unit" : " units"); }

// The units that did not succeed, in the order given, for --failed-hosts;
// each with its MAC where the run or its input knew it, so that a re-run
// reaches the same units and no other that took their addresses meanwhile.
std::optional<int> write_failed_hosts(const std::string& path, const std::string& command,
                                      const std::vector<fleet::UnitTarget>& targets, const fleet::RunTally& tally,
                                      const std::vector<int>& statuses, Console& console) {
  std::vector<fleet::UnitTarget> failed_hosts;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    // statuses_ starts every unit at Ok and changes only when a unit finishes, so a unit never
    // reported finished is not listed.
    if (statuses[i] == static_cast<int>(UnitStatus::Ok)) continue;
    fleet::UnitTarget t = targets[i];
    // A unit that another one stood in for keeps the MAC it was named by.
    if (!t.mac && i < tally.macs.size()) t.mac = tally.macs[i];
    failed_hosts.push_back(t);
  }
  // Example: 3 failing out of 10 gives "veltra set: 3 of 10 units failed, were silent or were not
  // reached" as the file's comment.
  const std::string comment = "veltra " + command + ": " + std::to_string(failed_hosts.size()) + " of " +
                              units_text(targets.size()) + " failed, were silent or were not reached";
  if (auto written = write_output(path, fleet::host_list_text(comment, failed_hosts), console); !written) {
    console.err(written.error());
    // A file that cannot be written makes the run exit with kExitBadFile in place of the code the
    // units earned; nullopt lets finish go on.
    return kExitBadFile;
  }
  return std::nullopt;
}

}  // namespace

RunPrinter::RunPrinter(const std::vector<fleet::UnitTarget>& targets, const FleetOptions& options, Console& console)
    : targets_(targets),
      options_(options),
      console_(console),
      results_(targets.size()),
      statuses_(targets.size(), static_cast<int>(UnitStatus::Ok)) {}

fleet::RunEvents RunPrinter::events(std::function<void(const fleet::UnitProgress&)> also) {
  fleet::RunEvents events;
  events.notice = [this](const std::string& text) { console_.err(text); };
  events.progress = [this, also = std::move(also)](const fleet::UnitProgress& p) {
    if (also) also(p);
    // Counted for the note a second Ctrl-C prints.
    if (p.phase == fleet::UnitPhase::Writing && p.done > 0) count_write_command();
    if (p.phase != fleet::UnitPhase::Finished) return;
    // A unit with no kept result (its job never ran, or the runner decided alone) is described
    // from the runner's verdict instead.
    const UnitResult r = results_[p.index] ? *results_[p.index] : from_verdict(p.verdict);
    statuses_[p.index] = static_cast<int>(r.status);
    // Only used when there is a single target, where finish returns it; with many units each
    // finisher overwrites it.
    single_code_ = r.exit_code;
    // A stop holds back every unit not yet started, a thousand of them after
    // `| head -1`: one line says so for all at the end.
    if (!results_[p.index] && r.status == UnitStatus::Interrupted && !options_.json) {
      // Post-increment: only the first held unit's host is remembered, for the one-unit wording in
      // finish.
      if (never_started_++ == 0) first_never_started_ = p.host;
      return;
    }
    report(p, r);
  };
  return events;
}

fleet::UnitVerdict RunPrinter::keep(std::size_t index, UnitResult result) {
  const fleet::UnitVerdict verdict = result.verdict();
  results_[index] = std::make_unique<UnitResult>(std::move(result));
  return verdict;
}

int RunPrinter::finish(const fleet::RunTally& tally) {
  // Example: one held unit gives "HOST: stopped before it started"; forty give "40 units stopped
  // before they started".
  if (const std::size_t held = never_started_.load(); held == 1) {
    console_.err(first_never_started_ + ": stopped before it started");
  } else if (held > 1) {
    console_.err(std::to_string(held) + " units stopped before they started");
  }
  if (targets_.size() > 1) summary(tally);
  if (!options_.failed_hosts.empty())
    if (auto code = write_failed_hosts(options_.failed_hosts, options_.command, targets_, tally, statuses_, console_))
      return *code;
  // A single unit's own exit code wins over the tally; with several units a stop outranks plain
  // failure only when not all succeeded.
  if (targets_.size() == 1) return single_code_.load();
  if (tally.all_ok()) return kExitOk;
  if (stop_requested()) return stop_exit_code();
  return kExitFailed;
}

fleet::RunOptions RunPrinter::run_options() const {
  fleet::RunOptions out;
  out.jobs = options_.jobs;
  out.timeout_ms = options_.timeout_ms;
  out.rules = options_.rules;
  return out;
}

void RunPrinter::report(const fleet::UnitProgress& finished, const UnitResult& r) {
  const std::string& host = finished.host;
  const bool ok = r.status == UnitStatus::Ok;
  // An error text wins; without one, the unit's joined lines stand in as the reason.
  const std::string error = r.error.empty() ? r.joined() : r.error;
  if (options_.json) {
    QJsonObject o;
    o.insert("host", QString::fromStdString(host));
    o.insert("status", fleet::status_name(r.status));
    if (finished.mac) o.insert("mac", QString::fromStdString(link::format_mac(*finished.mac)));
    for (auto it = r.json.begin(); it != r.json.end(); ++it) o.insert(it.key(), it.value());
    if (!ok && !o.contains("error")) o.insert("error", QString::fromStdString(error));
    console_.out(json_line(o));
    return;
  }
  // A failed unit with no error text prints its lines only on stderr, as its error, so they do not
  // appear on both streams.
  if (ok || !r.error.empty()) {
    if (targets_.size() == 1) {
      for (const auto& line : r.lines) console_.out(line);
    } else {
      console_.out(host + ": " + r.joined());
    }
  }
  if (!ok) console_.err(host + ": " + error);
}

void RunPrinter::summary(const fleet::RunTally& tally) {
  // Interrupted and skipped counts appear only when nonzero, e.g. "5 units: 3 succeeded, 1 failed,
  // 1 silent".
  std::string text = units_text(tally.units) + ": " + std::to_string(tally.of(UnitStatus::Ok)) + " succeeded, " +
                     std::to_string(tally.of(UnitStatus::Failed)) + " failed, " +
                     std::to_string(tally.of(UnitStatus::Silent)) + " silent";
  if (tally.of(UnitStatus::Interrupted) > 0)
    text += ", " + std::to_string(tally.of(UnitStatus::Interrupted)) + " interrupted";
  if (tally.of(UnitStatus::Skipped) > 0) text += ", " + std::to_string(tally.of(UnitStatus::Skipped)) + " skipped";
  console_.err(text);
  if (!tally.hold_reason.empty()) console_.err(tally.hold_reason);
}

}  // namespace veltra::cli

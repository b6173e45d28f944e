#include "cli/fleet.h"

#include <QJsonDocument>
#include <algorithm>
#include <atomic>
#include <memory>

#include "cli/input_file.h"
#include "cli/output_file.h"
#include "cli/stop.h"

namespace veltra::cli {
namespace {

std::string joined(const UnitResult& r) {
  std::string out;
  for (const auto& line : r.lines) out += (out.empty() ? "" : r.joiner) + line;
  return out;
}

std::string units_text(std::size_t n) { return std::to_string(n) + (n == 1 ? " unit" : " units"); }

// The result of a unit the run never handed to the job.
UnitResult from_verdict(const fleet::UnitVerdict& verdict) {
  switch (verdict.status) {
    case UnitStatus::Interrupted: return interrupted(verdict.reason);
    case UnitStatus::Silent: return silent();
    case UnitStatus::Ok: return {};
    case UnitStatus::Failed:
    case UnitStatus::Skipped: break;
  }
  UnitResult r = failed(verdict.reason);
  r.status = verdict.status;
  return r;
}

class Reporter {
 public:
  Reporter(Console& console, bool json, bool single) : console_(console), json_(json), single_(single) {}

  void report(const std::string& host, const UnitResult& r) {
    const bool ok = r.status == UnitStatus::Ok;
    const std::string error = r.error.empty() ? joined(r) : r.error;
    if (json_) {
      QJsonObject o;
      o.insert("host", QString::fromStdString(host));
      o.insert("status", fleet::status_name(r.status));
      for (auto it = r.json.begin(); it != r.json.end(); ++it) o.insert(it.key(), it.value());
      if (!ok && !o.contains("error")) o.insert("error", QString::fromStdString(error));
      console_.out(json_line(o));
      return;
    }
    if (ok || !r.error.empty()) {
      if (single_) {
        for (const auto& line : r.lines) console_.out(line);
      } else {
        console_.out(host + ": " + joined(r));
      }
    }
    if (!ok) console_.err(host + ": " + error);
  }

  void summary(const fleet::RunTally& tally) {
    std::string text = units_text(tally.units) + ": " + std::to_string(tally.of(UnitStatus::Ok)) + " succeeded, " +
                       std::to_string(tally.of(UnitStatus::Failed)) + " failed, " +
                       std::to_string(tally.of(UnitStatus::Silent)) + " silent";
    if (tally.of(UnitStatus::Interrupted) > 0)
      text += ", " + std::to_string(tally.of(UnitStatus::Interrupted)) + " interrupted";
    if (tally.of(UnitStatus::Skipped) > 0) text += ", " + std::to_string(tally.of(UnitStatus::Skipped)) + " skipped";
    console_.err(text);
    if (!tally.holdReason.empty()) console_.err(tally.holdReason);
  }

 private:
  Console& console_;
  bool json_;
  bool single_;
};

// The hosts that did not succeed, in the order given, for --failed-hosts.
std::optional<int> write_failed_hosts(const std::string& path, const std::string& command,
                                      const std::vector<std::string>& hosts, const std::vector<int>& statuses,
                                      Console& console) {
  std::vector<std::string> failed_hosts;
  for (std::size_t i = 0; i < hosts.size(); ++i)
    if (statuses[i] != static_cast<int>(UnitStatus::Ok)) failed_hosts.push_back(hosts[i]);
  const std::string comment = "veltra " + command + ": " + std::to_string(failed_hosts.size()) + " of " +
                              units_text(hosts.size()) + " failed, were silent or were not reached";
  if (auto written = write_output(path, fleet::host_list_text(comment, failed_hosts), console); !written) {
    console.err(written.error());
    return kExitBadFile;
  }
  return std::nullopt;
}

}  // namespace

UnitResult failed(std::string text, int exitCode) {
  UnitResult r;
  r.status = UnitStatus::Failed;
  r.exitCode = exitCode;
  r.lines = {std::move(text)};
  return r;
}

UnitResult silent() {
  UnitResult r;
  r.status = UnitStatus::Silent;
  r.exitCode = kExitNoResponse;
  r.lines = {"no response"};
  return r;
}

UnitResult interrupted(std::string text) {
  UnitResult r;
  r.status = UnitStatus::Interrupted;
  r.exitCode = stop_exit_code();
  r.lines = {std::move(text)};
  return r;
}

namespace {

// What a run prints as its units finish, and how it ends: the summary,
// --failed-hosts and the exit code. Units report through events().
class RunPrinter {
 public:
  RunPrinter(const std::vector<std::string>& hosts, const FleetOptions& options, Console& console)
      : hosts_(hosts),
        options_(options),
        console_(console),
        reporter_(console, options.json, hosts.size() == 1),
        results_(hosts.size()),
        statuses_(hosts.size(), static_cast<int>(UnitStatus::Ok)) {}

  // also: told of every report first (a progress bar).
  fleet::RunEvents events(std::function<void(const fleet::UnitProgress&)> also = {}) {
    fleet::RunEvents events;
    events.notice = [this](const std::string& text) { console_.err(text); };
    events.progress = [this, also = std::move(also)](const fleet::UnitProgress& p) {
      if (also) also(p);
      // Counted for the note a second Ctrl-C prints.
      if (p.phase == fleet::UnitPhase::Writing && p.done > 0) count_write_command();
      if (p.phase != fleet::UnitPhase::Finished) return;
      const UnitResult r = results_[p.index] ? *results_[p.index] : from_verdict(p.verdict);
      statuses_[p.index] = static_cast<int>(r.status);
      single_code_ = r.exitCode;
      reporter_.report(p.host, r);
    };
    return events;
  }

  // Keeps a unit's result until the runner reports it finished; what the
  // runner's rules go by.
  fleet::UnitVerdict keep(std::size_t index, UnitResult result) {
    const fleet::UnitVerdict verdict{result.status, result.error.empty() ? joined(result) : result.error};
    results_[index] = std::make_unique<UnitResult>(std::move(result));
    return verdict;
  }

  int finish(const fleet::RunTally& tally) {
    if (hosts_.size() > 1) reporter_.summary(tally);
    if (!options_.failedHosts.empty())
      if (auto code = write_failed_hosts(options_.failedHosts, options_.command, hosts_, statuses_, console_))
        return *code;
    if (hosts_.size() == 1) return single_code_.load();
    if (tally.allOk()) return kExitOk;
    if (stop_requested()) return stop_exit_code();
    return kExitFailed;
  }

  fleet::RunOptions run_options() const {
    fleet::RunOptions out;
    out.jobs = options_.jobs;
    out.timeoutMs = options_.timeoutMs;
    out.rules = options_.rules;
    return out;
  }

 private:
  const std::vector<std::string>& hosts_;
  const FleetOptions& options_;
  Console& console_;
  Reporter reporter_;
  // Each unit's result, kept by whoever served it until the runner reports it finished.
  std::vector<std::unique_ptr<UnitResult>> results_;
  std::vector<int> statuses_;
  std::atomic<int> single_code_{kExitOk};
};

}  // namespace

int run_fleet(const std::vector<std::string>& hosts, const FleetOptions& options, const UnitJob& job,
              Console& console) {
  RunPrinter printer(hosts, options, console);
  const ExchangesRunning exchanges;
  fleet::FleetRun run(hosts, printer.run_options(), printer.events(), [] { return stop_requested(); });
  const fleet::RunTally tally =
      run.run([&](fleet::UnitContext& unit) { return printer.keep(unit.index(), job(unit)); });
  return printer.finish(tally);
}

int run_fleet_upload(const std::vector<std::string>& hosts, const FleetOptions& options,
                     const fleet::UploadWork& work, const UploadResult& result, const UploadPercent& percent,
                     Console& console) {
  RunPrinter printer(hosts, options, console);
  auto bar = [&percent](const fleet::UnitProgress& p) {
    if (percent && p.phase == fleet::UnitPhase::Uploading) percent(p.index, p.percent);
  };
  const ExchangesRunning exchanges;
  fleet::FleetRun run(hosts, printer.run_options(), printer.events(bar), [] { return stop_requested(); });
  // Only Ctrl-C or SIGTERM ends a transfer under way: progress that cannot be
  // shown is a courtesy lost, and the unit would be left with part of a file.
  const fleet::RunTally tally = run.upload(
      work, [&](std::size_t index, const fleet::UnitEnd& end) { return printer.keep(index, result(index, end)); },
      [] { return stopped_by_signal(); });
  return printer.finish(tally);
}

std::string json_line(const QJsonObject& object) {
  static constexpr char kHex[] = "0123456789abcdef";
  const QByteArray compact = QJsonDocument(object).toJson(QJsonDocument::Compact);
  // Qt escapes the controls below 0x20 only. DEL (7F) and the C1 controls
  // (UTF-8 C2 80 to C2 9F) can only stand inside strings here, where \u00NN
  // means the same.
  std::string out;
  out.reserve(static_cast<std::size_t>(compact.size()));
  for (qsizetype i = 0; i < compact.size(); ++i) {
    const auto b = static_cast<unsigned char>(compact[i]);
    const auto next = i + 1 < compact.size() ? static_cast<unsigned char>(compact[i + 1]) : 0;
    if (b == 0x7F || (b == 0xC2 && next >= 0x80 && next <= 0x9F)) {
      const unsigned code = b == 0x7F ? b : next;
      out += "\\u00";
      out.push_back(kHex[code >> 4]);
      out.push_back(kHex[code & 0x0F]);
      if (b == 0xC2) ++i;
    } else {
      out.push_back(static_cast<char>(b));
    }
  }
  return out;
}

Result<FleetOptions> fleet_options(const ParsedOptions& parsed) {
  FleetOptions out;
  if (parsed.has("--jobs")) {
    const auto jobs = parse_int(parsed.value("--jobs"), 1, 4096);
    if (!jobs) return fail("--jobs: expected 1 to 4096");
    out.jobs = *jobs;
  }
  if (parsed.has("--timeout")) {
    const auto ms = parse_int(parsed.value("--timeout"), 1, 60000);
    if (!ms) return fail("--timeout: expected 1 to 60000 milliseconds");
    out.timeoutMs = *ms;
  }
  if (parsed.has("--retries")) {
    const auto retries = parse_int(parsed.value("--retries"), 0, 10);
    if (!retries) return fail("--retries: expected 0 to 10");
    out.attempts = *retries + 1;
  }
  if (parsed.has("--max-failures")) {
    const auto limit = parse_int(parsed.value("--max-failures"), 1, 1000000);
    if (!limit) return fail("--max-failures: expected 1 or more");
    out.rules.maxFailures = static_cast<std::size_t>(*limit);
  }
  if (parsed.has("--canary")) {
    const auto canary = parse_int(parsed.value("--canary"), 1, 1000000);
    if (!canary) return fail("--canary: expected 1 or more");
    out.rules.canary = static_cast<std::size_t>(*canary);
  }
  if (parsed.has("--failed-hosts")) {
    out.failedHosts = parsed.value("--failed-hosts");
    if (out.failedHosts.empty()) return fail("--failed-hosts: expected a file name");
  }
  out.json = parsed.has("--json");
  return out;
}

Result<std::vector<std::string>> collect_hosts(const std::vector<std::string>& named, const ParsedOptions& parsed,
                                               Console& console) {
  std::vector<std::string> hosts = named;
  for (const std::string& file : parsed.all("--hosts")) {
    const auto text = file == "-" ? read_input(console.in(), "standard input", kHostList)
                                  : read_input_file(file, kHostList);
    if (!text) return fail(text.error());
    fleet::read_host_lines(*text, hosts);
  }
  if (hosts.empty()) return fail("no host given");
  for (const auto& h : hosts)
    if (auto checked = check_host(h); !checked) return fail(checked.error());
  // One unit, one exchange: a host named twice is served once.
  return fleet::unique_hosts(hosts);
}

}  // namespace veltra::cli

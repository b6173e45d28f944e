#include "cli/fleet.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <algorithm>
#include <atomic>
#include <sstream>
#include <thread>

#include "cli/input_file.h"
#include "cli/open_files.h"
#include "cli/stop.h"
#include "cli/unit_addresses.h"
#include "link/core/hex.h"
#include "link/net/host_lookup.h"

namespace veltra::cli {
namespace {

const char* status_name(UnitStatus s) {
  switch (s) {
    case UnitStatus::Ok: return "ok";
    case UnitStatus::Failed: return "failed";
    case UnitStatus::Silent: return "silent";
    case UnitStatus::Interrupted: return "interrupted";
  }
  return "failed";
}

std::string joined(const UnitResult& r) {
  std::string out;
  for (const auto& line : r.lines) out += (out.empty() ? "" : r.joiner) + line;
  return out;
}

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

void read_host_lines(const std::string& text, std::vector<std::string>& hosts) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    // A line may carry several hosts split by blanks or commas.
    for (char& c : line)
      if (c == ',' || c == '\t') c = ' ';
    std::istringstream words(line);
    std::string host;
    while (words >> host) hosts.push_back(trimmed(host));
  }
}

// Each unit being served holds a socket, and looking its name up may hold
// another for a moment; the rest is for the standard streams, Qt and the
// system libraries.
constexpr std::size_t kFilesPerUnit = 2;
constexpr std::size_t kFilesBesideUnits = 64;

std::string units_text(std::size_t n) { return std::to_string(n) + (n == 1 ? " unit" : " units"); }

// How many units may be served at once within the open-files limit, raising
// it first if need be. A unit must never fail for want of a socket.
std::size_t units_at_once(std::size_t wanted, Console& console) {
  const std::size_t needed = wanted * kFilesPerUnit + kFilesBesideUnits;
  const std::size_t limit = raise_open_files_limit(needed);
  if (limit >= needed) return wanted;
  const std::size_t fit =
      limit >= kFilesBesideUnits + kFilesPerUnit ? (limit - kFilesBesideUnits) / kFilesPerUnit : 1;
  console.err("the open-files limit (" + std::to_string(limit) + ") allows " + units_text(fit) + " at once, not " +
              std::to_string(wanted) + "; serving " + std::to_string(fit) + " at a time");
  return fit;
}

class Reporter {
 public:
  Reporter(Console& console, bool json, bool single) : console_(console), json_(json), single_(single) {}

  void report(const std::string& host, const UnitResult& r) {
    counts_[static_cast<int>(r.status)]++;
    const bool ok = r.status == UnitStatus::Ok;
    const std::string error = r.error.empty() ? joined(r) : r.error;
    if (json_) {
      QJsonObject o;
      o.insert("host", QString::fromStdString(host));
      o.insert("status", status_name(r.status));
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

  void summary(std::size_t units) {
    std::string text = std::to_string(units) + " units: " + std::to_string(count(UnitStatus::Ok)) + " succeeded, " +
                       std::to_string(count(UnitStatus::Failed)) + " failed, " +
                       std::to_string(count(UnitStatus::Silent)) + " silent";
    if (count(UnitStatus::Interrupted) > 0) text += ", " + std::to_string(count(UnitStatus::Interrupted)) + " interrupted";
    console_.err(text);
  }

  int count(UnitStatus s) const { return counts_[static_cast<int>(s)].load(); }

 private:
  Console& console_;
  bool json_;
  bool single_;
  std::atomic<int> counts_[4] = {};
};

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

int run_fleet(const std::vector<std::string>& hosts, const FleetOptions& options, const HostJob& job,
              Console& console) {
  Reporter reporter(console, options.json, hosts.size() == 1);
  std::atomic<std::size_t> next{0};
  std::atomic<int> single_code{kExitOk};
  auto worker = [&] {
    // Created in this thread: its socket lives and dies here.
    net::UdpClient client;
    client.setReceiveTimeout(options.timeoutMs);
    client.setBroadcastEnabled(false);
    for (;;) {
      const std::size_t i = next++;
      if (i >= hosts.size()) break;
      UnitResult result;
      if (stop_requested()) {
        result = interrupted("stopped before it started");
      } else if (const auto address = net::resolve_ipv4(QString::fromStdString(hosts[i])); !address) {
        result = failed(unresolved_reason(hosts[i]));
      } else {
        try {
          result = job(hosts[i], QString::fromStdString(link::format_ipv4(*address)), client);
        } catch (const std::exception& e) {
          result = failed(e.what());
        }
      }
      // A fresh socket for the next unit: nothing late from this one reaches it.
      client.close();
      single_code = result.exitCode;
      reporter.report(hosts[i], result);
    }
  };
  const std::size_t workers = units_at_once(
      std::min<std::size_t>(static_cast<std::size_t>(std::max(1, options.jobs)), hosts.size()), console);
  const ExchangesRunning exchanges;
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < workers; ++t) threads.emplace_back(worker);
  for (auto& t : threads) t.join();

  if (hosts.size() == 1) return single_code.load();
  reporter.summary(hosts.size());
  if (reporter.count(UnitStatus::Ok) == static_cast<int>(hosts.size())) return kExitOk;
  if (stop_requested()) return stop_exit_code();
  return kExitFailed;
}

int run_fleet(const std::vector<std::string>& hosts, const FleetOptions& options, const UnitJob& job,
              Console& console) {
  return run_fleet(
      hosts, options,
      [&job](const std::string&, const QString& address, net::UdpClient& client) { return job(address, client); },
      console);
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
  out.json = parsed.has("--json");
  return out;
}

Result<void> check_host(const std::string& host) {
  const QString text = QString::fromStdString(host).trimmed();
  // The resolver reads 010.0.0.1 as 8.0.0.1 and 127.1 as 127.0.0.1; a person
  // may mean something else, so only the one form everybody reads alike passes.
  const bool digits_and_dots =
      !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() || c == u'.'; });
  const bool ipv4_literal = QHostAddress(text).protocol() == QAbstractSocket::IPv4Protocol;
  if ((digits_and_dots || ipv4_literal) && !link::parse_ipv4(text.toStdString()))
    return fail(host + ": not a dotted IPv4 address (four numbers 0 to 255, without leading zeros)");
  return {};
}

Result<std::vector<std::string>> collect_hosts(const std::vector<std::string>& named, const ParsedOptions& parsed,
                                               Console& console) {
  std::vector<std::string> hosts = named;
  for (const std::string& file : parsed.all("--hosts")) {
    const auto text = file == "-" ? read_input(console.in(), "standard input", kHostList)
                                  : read_input_file(file, kHostList);
    if (!text) return fail(text.error());
    read_host_lines(*text, hosts);
  }
  if (hosts.empty()) return fail("no host given");
  for (const auto& h : hosts)
    if (auto checked = check_host(h); !checked) return fail(checked.error());
  // One unit, one exchange: a host named twice is served once.
  std::vector<std::string> unique;
  for (const auto& h : hosts)
    if (std::find(unique.begin(), unique.end(), h) == unique.end()) unique.push_back(h);
  return unique;
}

}  // namespace veltra::cli

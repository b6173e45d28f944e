#pragma once
// Running one exchange against many units at once: a bounded number of worker
// threads, each with a UdpClient of its own, one result line per unit as it
// finishes, a summary, and one exit code for the whole run.
#include <QJsonObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/options.h"
#include "link/net/udp_client.h"

namespace veltra::cli {

enum class UnitStatus { Ok, Failed, Silent, Interrupted };

struct UnitResult {
  UnitStatus status = UnitStatus::Ok;
  int exitCode = kExitOk;  // the code when this is the only unit
  // What the unit's line says. With one unit each line stands alone; with
  // several they are joined into the unit's one line.
  std::vector<std::string> lines;
  std::string joiner = "; ";
  // A failure that still has output (a read that got part of the values):
  // the lines are shown as on success and this goes to standard error and
  // JSON's "error". Empty: a failure's lines are its error.
  std::string error;
  QJsonObject json;  // members besides "host" and "status"
};

UnitResult failed(std::string text, int exitCode = kExitFailed);
UnitResult silent();
UnitResult interrupted(std::string text);  // with the stop's exit code

struct FleetOptions {
  int jobs = 32;
  int timeoutMs = 300;
  int attempts = 2;  // a read without a reply is asked this often in all
  bool json = false;
};

// The reporting half of a run: each unit's line (or JSON object) as it
// finishes, then the summary and the run's exit code. run_fleet reports
// through it; a run that serves its units otherwise (uploads, all from one
// engine) uses it directly. report() may be called from several threads.
class FleetReport {
 public:
  FleetReport(Console& console, const FleetOptions& options, std::size_t units);
  ~FleetReport();
  FleetReport(const FleetReport&) = delete;
  FleetReport& operator=(const FleetReport&) = delete;

  void report(const std::string& host, const UnitResult& result);
  // Ends the run: the summary when there were several units, and the exit
  // code (the unit's own with one; with several 0 when all succeeded, the
  // stop's code when stopped, else 1).
  int finish();

 private:
  class Lines;
  std::unique_ptr<Lines> lines_;
  std::size_t units_;
  std::atomic<int> single_code_{kExitOk};
};

// Every host's IPv4 address (host byte order), nothing where the lookup
// found none; up to `at_once` names are looked up at the same time.
std::vector<std::optional<std::uint32_t>> look_up_hosts(const std::vector<std::string>& hosts, int at_once);

// The job runs on a worker thread with that thread's own client, given the
// unit's address as dotted text. It must look at stop_requested() between
// its steps.
using UnitJob = std::function<UnitResult(const QString& address, net::UdpClient& client)>;
// The same, also given the host as the user wrote it.
using HostJob = std::function<UnitResult(const std::string& host, const QString& address, net::UdpClient& client)>;

// Runs the job for every host (names are looked up first) and prints as
// described above. The exit code is the unit's own with one host; with
// several, 0 when all succeeded, the stop's code when stopped, else 1. Fewer
// units than --jobs are served at once when the open-files limit is short.
int run_fleet(const std::vector<std::string>& hosts, const FleetOptions& options, const HostJob& job,
              Console& console);
int run_fleet(const std::vector<std::string>& hosts, const FleetOptions& options, const UnitJob& job,
              Console& console);

// One compact JSON object on one line. Control characters are escaped, as
// JSON requires for some and a terminal needs for the others.
std::string json_line(const QJsonObject& object);

// The options from the parsed command line; the error text on a bad value.
Result<FleetOptions> fleet_options(const ParsedOptions& parsed);

// A host written as an IPv4 address must be four decimal numbers 0 to 255
// without leading zeros; the reason when it is not.
Result<void> check_host(const std::string& host);

// The hosts named on the command line followed by those of --hosts, each
// passed through check_host, each once.
Result<std::vector<std::string>> collect_hosts(const std::vector<std::string>& named, const ParsedOptions& parsed,
                                               Console& console);

}  // namespace veltra::cli
